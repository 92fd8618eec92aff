/*
 * Runs the procedures window: a page with the execution history and a button for each procedure
 * the user may see, and a settings page whose editors are built on first use. Init must run before
 * the window is used, since it makes the store and the queries the handlers work with. The
 * searches all end in runHistory, which fills the grid and HistoryRows in step; CurrentRow leads
 * from the selected grid row back to its record, and the row buttons follow it. Deleting,
 * approving and closing an entry window search again, so the list shows the result.
 */
#include "TfmProcMod.h"

#include "ClientGroupsEditor.h"
#include "DBNavigator.h"
#include "DataSetModel.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "ProcClientSearch.h"
#include "ProcFormula.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TClient.h"
#include "TSecurityClass.h"
#include "TUser.h"
#include "TfmAccountsTree.h"
#include "TfmApproveProc.h"
#include "TfmEditTable.h"
#include "TfmNewClient.h"
#include "TfmNewProc.h"
#include "TfmClientProcHReport.h"
#include "TfmMain.h"
#include "TfmProcEntry.h"
#include "TfmProcHistoryReport.h"
#include "UsageReport.h"
#include "WholeID.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("procedures");
// Limits the list only when the search box is empty; a real search lists all its matches.
constexpr int NewestRows = 100;

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

bool canUseProc()
{
    // A plain yes or no for enabling controls, false while there is no main window or no Security
    // object. The handlers that change data ask HasRight instead.
    return fmMain && fmMain->Security && fmMain->Security->CanUseProc();
}

} // namespace

TfmProcMod::TfmProcMod(QWidget* parent)
    : QWidget(parent)
{
    // The window frees itself on closing, so a callback that may come later has to hold it through
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

// Defaulted here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
TfmProcMod::~TfmProcMod() = default;

// Creates the widgets and connects them without reading the database; the data comes with Init. A
// search started before that returns at once, because sqProcHistory is still null.
void TfmProcMod::buildWindow()
{
    setObjectName(QStringLiteral("fmProcMod"));
    setWindowTitle(QStringLiteral("اﻹجراءات"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    sbMain = toolButton(this, QStringLiteral("sbMain"), QStringLiteral("الإجراءات"));
    sbSettings = toolButton(this, QStringLiteral("sbSettings"), QStringLiteral("اﻹعدادات"));
    BitBtn1 = toolButton(this, QStringLiteral("BitBtn1"), QStringLiteral("X"));
    BitBtn1->setToolTip(QStringLiteral("إغلاق"));
    auto* top = new QHBoxLayout;
    top->addWidget(sbMain);
    top->addWidget(sbSettings);
    top->addStretch();
    top->addWidget(BitBtn1);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsProcedures = new QWidget(PageControl1);
    tsProcedures->setObjectName(QStringLiteral("tsProcedures"));
    tsConfig = new QWidget(PageControl1);
    tsConfig->setObjectName(QStringLiteral("tsConfig"));
    PageControl1->addWidget(tsProcedures);
    PageControl1->addWidget(tsConfig);

    // The history.
    paHistory = new QFrame(tsProcedures);
    paHistory->setObjectName(QStringLiteral("paHistory"));
    paHistory->setMinimumHeight(236);
    rbSearchCLient = new QRadioButton(QStringLiteral("عميل"), paHistory);
    rbSearchCLient->setObjectName(QStringLiteral("rbSearchCLient"));
    rbSearchProc = new QRadioButton(QStringLiteral("إجراء"), paHistory);
    rbSearchProc->setObjectName(QStringLiteral("rbSearchProc"));
    rbSearchProc->setChecked(true);
    edSearch = new QLineEdit(paHistory);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(TProcedure::HistoryTitleLength);
    cbState = new QComboBox(paHistory);
    cbState->setObjectName(QStringLiteral("cbState"));
    bbSearch = button(paHistory, QStringLiteral("bbSearch"), QStringLiteral("بحث"));
    DBGrid1 = new QTableWidget(0, ColumnCount, paHistory);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("رقم الإجراء"), QStringLiteral("التاريخ"),
                                        QStringLiteral("عنوان اﻹجراء"), QStringLiteral("الحالة"),
                                        QStringLiteral("المستخدم"), QStringLiteral("معتمدة بواسطة"),
                                        QStringLiteral("تفاصيل"), QStringLiteral("العميل")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    bbReport = button(paHistory, QStringLiteral("bbReport"), QStringLiteral("إيصال"));
    bbApprove = button(paHistory, QStringLiteral("bbApprove"), QStringLiteral("إعتماد"));
    bbDelete = button(paHistory, QStringLiteral("bbDelete"), QStringLiteral("حذف"));
    gbClient = new QGroupBox(paHistory);
    gbClient->setObjectName(QStringLiteral("gbClient"));
    laClient = plainLabel(gbClient, QStringLiteral("laClient"));
    bbClientReport = button(gbClient, QStringLiteral("bbClientReport"), QStringLiteral("تقرير"));
    auto* clientLayout = new QHBoxLayout(gbClient);
    clientLayout->addWidget(laClient, 1);
    clientLayout->addWidget(bbClientReport);
    gbClient->hide();

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(rbSearchCLient);
    searchRow->addWidget(rbSearchProc);
    searchRow->addWidget(edSearch, 1);
    searchRow->addWidget(plainLabel(QStringLiteral("حالة اﻹجراء"), paHistory));
    searchRow->addWidget(cbState);
    searchRow->addWidget(bbSearch);
    searchRow->addWidget(gbClient);
    auto* rowButtons = new QVBoxLayout;
    rowButtons->addWidget(bbReport);
    rowButtons->addWidget(bbApprove);
    rowButtons->addWidget(bbDelete);
    rowButtons->addStretch();
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(DBGrid1, 1);
    gridRow->addLayout(rowButtons);
    auto* historyLayout = new QVBoxLayout(paHistory);
    historyLayout->addLayout(searchRow);
    historyLayout->addLayout(gridRow, 1);

    paEntry = new QFrame(tsProcedures);
    paEntry->setObjectName(QStringLiteral("paEntry"));
    auto* splitter = new QSplitter(Qt::Vertical, tsProcedures);
    splitter->addWidget(paHistory);
    splitter->addWidget(paEntry);
    // The history keeps its height; the buttons take the rest of the page.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The sizes work as weights, and 236 against 10000 would give the history far less than its
    // minimum height. It is therefore held at that minimum of 236 and the buttons get the
    // remaining height.
    splitter->setSizes({236, 10000});
    auto* proceduresLayout = new QVBoxLayout(tsProcedures);
    proceduresLayout->setContentsMargins(0, 0, 0, 0);
    proceduresLayout->addWidget(splitter);

    // The settings.
    sbGroups = toolButton(tsConfig, QStringLiteral("sbGroups"), QStringLiteral("المجموعات"));
    sbClients = toolButton(tsConfig, QStringLiteral("sbClients"), QStringLiteral("العملاء"));
    sbProcedures = toolButton(tsConfig, QStringLiteral("sbProcedures"), QStringLiteral("اﻹجراءات"));
    sbClientGroups = toolButton(tsConfig, QStringLiteral("sbClientGroups"), QStringLiteral("مجموعات العملاء"));
    Panel1 = new QFrame(tsConfig);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* configButtons = new QHBoxLayout;
    for (QToolButton* b : {sbGroups, sbClients, sbProcedures, sbClientGroups})
        configButtons->addWidget(b);
    configButtons->addStretch();
    auto* configLayout = new QVBoxLayout(tsConfig);
    configLayout->addLayout(configButtons);
    configLayout->addWidget(Panel1, 1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    connect(BitBtn1, &QToolButton::clicked, this, &QWidget::close);
    // Coming back from the settings reads the buttons again, as definitions may have changed
    // there. The history list is left as it was.
    connect(sbMain, &QToolButton::clicked, this, [this] {
        PageControl1->setCurrentWidget(tsProcedures);
        LoadProcButtons();
    });
    // The right is asked at the click as well, since Init sets the button's enabled state just
    // once, when the window is prepared.
    connect(sbSettings, &QToolButton::clicked, this, [this] {
        if (canUseProc())
            PageControl1->setCurrentWidget(tsConfig);
    });
    connect(bbSearch, &QPushButton::clicked, this, &TfmProcMod::bbSearchClick);
    connect(edSearch, &QLineEdit::returnPressed, this, &TfmProcMod::bbSearchClick);
    // The activated signal comes from the user's choice, not from clear, addItem or
    // setCurrentIndex, so filling the box in Init starts no search.
    connect(cbState, &QComboBox::activated, this, &TfmProcMod::bbSearchClick);
    connect(rbSearchCLient, &QRadioButton::clicked, edSearch, qOverload<>(&QWidget::setFocus));
    connect(rbSearchProc, &QRadioButton::clicked, edSearch, qOverload<>(&QWidget::setFocus));
    connect(bbReport, &QPushButton::clicked, this, &TfmProcMod::bbReportClick);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TfmProcMod::bbReportClick);
    connect(bbApprove, &QPushButton::clicked, this, &TfmProcMod::bbApproveClick);
    connect(bbDelete, &QPushButton::clicked, this, &TfmProcMod::bbDeleteClick);
    connect(bbClientReport, &QPushButton::clicked, this, &TfmProcMod::bbClientReportClick);
    connect(DBGrid1, &QTableWidget::itemSelectionChanged, this, &TfmProcMod::sqProcHistoryAfterScroll);
    connect(sbGroups, &QToolButton::clicked, this, &TfmProcMod::sbGroupsClick);
    connect(sbClientGroups, &QToolButton::clicked, this, &TfmProcMod::sbClientGroupsClick);
    connect(sbClients, &QToolButton::clicked, this, &TfmProcMod::sbClientsClick);
    connect(sbProcedures, &QToolButton::clicked, this, &TfmProcMod::sbProceduresClick);
}

void TfmProcMod::Init()
{
    // The store and the queries are made on the first call and kept, so Init may run again to
    // reload the rest. Order matters below: the state box must be filled before bbSearchClick,
    // because runHistory reads the chosen state from it.
    if (!m_store) {
        m_store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
        sqProcHistory = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
        sqSearchClient = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
    }
    LoadProcButtons();
    sbSettings->setEnabled(canUseProc());
    ApplySettingsRights();
    PageControl1->setCurrentWidget(tsProcedures);
    QStringList states;
    try {
        dmData->FillTableList(QStringLiteral("ProcStates"), QStringLiteral("StateID"), QStringLiteral("StateName"),
                              states, StateIDs);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة حالات اﻹجراءات"), QString::fromUtf8(e.what()));
    }
    cbState->clear();
    // This extra first entry shifts the box by one against StateIDs: box index 3 stands for
    // StateIDs[2], and index 0 means no state filter. It is added even when the states could not
    // be read, so the history can still be searched.
    cbState->addItem(QStringLiteral("كل الحالات"));
    cbState->addItems(states);
    cbState->setCurrentIndex(0);
    bbSearchClick();
    RecordActivity(ModuleKey);
}

void TfmProcMod::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    edSearch->setFocus();
}

void TfmProcMod::resizeEvent(QResizeEvent* Event)
{
    // The procedure buttons are in no layout. Their places are counted from the right edge of
    // paEntry, so a new width means placing them again.
    QWidget::resizeEvent(Event);
    ArrangeProcButtons();
}

// ---- Procedure buttons -----------------------------------------------------

void TfmProcMod::FreeProcButtons()
{
    // The buttons are deleted at once, not through deleteLater, so this must not be reached from a
    // procedure button's own click.
    qDeleteAll(ProcButtons);
    ProcButtons.clear();
}

// Places one button and moves the running position on, so the caller starts with Column 0 and
// passes the same two variables for the whole row of buttons. Columns count from the right in
// steps of 150. At a width of 700 the first four buttons stand at x 490, 340, 190 and 40; a fifth
// would need 800, so it goes back to column 1 with Top raised by 70, from 20 to 90.
void TfmProcMod::placeButton(QToolButton* Button, int& Column, int& Top)
{
    ++Column;
    if (paEntry->width() < Column * 150 + 50) {
        Column = 1;
        Top += 70;
    }
    Button->move(paEntry->width() - Column * 150 - 60, Top);
}

void TfmProcMod::LoadProcButtons()
{
    // Freed before the right is asked, so a user who has lost it is left with no buttons rather
    // than the old ones.
    FreeProcButtons();
    if (!canUseProc())
        return;
    // When reading breaks off halfway, the error is shown and the buttons made up to then stay
    // usable.
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        // Only the procedures whose every account the user may see.
        const auto seen = TClient::SeenClientsParams();
        // SeenProcSql brings named parameters into the text, and the values from SeenClientsParams
        // must be set before the query opens. Buttons follow the procedure group, then the
        // procedure number.
        q.setSql(QStringLiteral("select p.ProcID, p.ProcTitle, p.EntryType from Procedures p where ")
                 + TProcedure::SeenProcSql(QStringLiteral("p.ProcID"))
                 + QStringLiteral(" order by p.ProcGroupID, p.ProcID"));
        q.setParams(seen);
        q.open();
        int column = 0;
        int top = 20;
        for (q.first(); !q.eof(); q.next()) {
            auto* b = new QToolButton(paEntry);
            b->setObjectName(QStringLiteral("sbProc%1").arg(q.field(QStringLiteral("ProcID")).asInteger()));
            b->setText(q.field(QStringLiteral("ProcTitle")).asString());
            b->setAutoRaise(true);
            b->setFixedSize(200, 40);
            b->setProperty("ProcID", q.field(QStringLiteral("ProcID")).asInteger());
            b->setProperty("EntryType", EntryTypeIndex(q.field(QStringLiteral("EntryType")).asString()));
            placeButton(b, column, top);
            // A child added to a parent that is already on screen stays hidden until it is shown
            // explicitly.
            b->show();
            // The number is copied into the lambda, so a later click depends neither on the query,
            // which is gone by then, nor on the button's property.
            const int procID = b->property("ProcID").toInt();
            connect(b, &QToolButton::clicked, this, [this, procID] { ProcButtonClick(procID); });
            ProcButtons.append(b);
        }
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة اﻹجراءات"), QString::fromUtf8(e.what()));
    }
}

void TfmProcMod::ArrangeProcButtons()
{
    // The same start values and the same order as in LoadProcButtons, so a resize to the same
    // width leaves each button where loading put it.
    int column = 0;
    int top = 20;
    for (QToolButton* b : ProcButtons)
        placeButton(b, column, top);
}

// Keeps one entry window per procedure. Entry windows have no parent, so they are looked for among
// all top-level widgets of the application, including one opened from an earlier procedures
// window. A hidden one is passed over, as it may be closed already and just waiting to be freed.
TfmProcEntry* TfmProcMod::FindProcEntry(int ProcID)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* entry = qobject_cast<TfmProcEntry*>(w); entry && entry->ProcID == ProcID && !entry->isHidden())
            return entry;
    return nullptr;
}

TfmProcEntry* TfmProcMod::ProcButtonClick(int ProcID)
{
    TfmProcEntry* entry = FindProcEntry(ProcID);
    if (!entry) {
        entry = new TfmProcEntry(nullptr);
        // The entry window can outlive this one. The QPointer turns null when this window is
        // freed, and closing the entry then does nothing here.
        QPointer<TfmProcMod> self(this);
        entry->onClosed = [self] {
            if (self)
                self->bbSearchClick();
        };
        if (!entry->LoadProcEntry(ProcID)) {
            // The callback is dropped before the delete so that getting rid of an unusable window
            // does not start another search. The null result tells the caller that no window is
            // open.
            entry->onClosed = nullptr;
            delete entry;
            return nullptr;
        }
    }
    entry->show();
    entry->raise();
    entry->activateWindow();
    return entry;
}

// ---- History ---------------------------------------------------------------

void TfmProcMod::runHistory(const QString& Condition, const QVariantMap& Params, bool Newest)
{
    // An execution is listed when it has no UserID, or when its user shares at least one group
    // with the viewer: a user in groups 1 and 2 is seen by a viewer in 2 and 5. SeenHistorySql
    // narrows this further. The left join keeps an execution whose state has no row in ProcStates;
    // its state cell is then empty.
    QString sql = QStringLiteral("select h.ProcHID, h.ProcTime, h.Title, s.StateName, ")
                  + TUser::RecorderSql(QStringLiteral("h.UserID"), QStringLiteral("h.UserName"))
                  + QStringLiteral(" as UserName, h.ApprovedBy, h.Details, h.ClientID, "
        "h.ProcID, h.StateID, h.GroupID, h.EntryID, h.UserID from ProcHistory h left join ProcStates s on "
        "s.StateID = h.StateID where (h.UserID is null or exists (select 1 from UserGroups a join UserGroups b "
        "on b.GroupID = a.GroupID where a.UserID = h.UserID and b.UserID = :Viewer)) and ")
        + TProcedure::SeenHistorySql(QStringLiteral("h.ProcHID"));
    const auto seen = TClient::SeenClientsParams();
    // The parentheses are needed because the text search contains an "or". Since "and" binds
    // tighter, the second half would otherwise escape the visibility conditions in front of it.
    // Condition goes into the SQL as it stands, so it must be a fixed text from this file;
    // whatever the user typed belongs in Params.
    if (!Condition.isEmpty())
        sql += QStringLiteral(" and (") + Condition + QLatin1Char(')');
    if (cbState->currentIndex() > 0)
        sql += QStringLiteral(" and h.StateID = :StateID");
    sql += QStringLiteral(" order by h.ProcHID desc");
    // With the descending order above, the first rows are the newest ones. Without that order the
    // limit would cut off arbitrary executions.
    if (Newest)
        sql += QStringLiteral(" rows %1").arg(NewestRows);
    // One query object serves all the searches, so the parameters of the last one, such as
    // ClientID or Text, must go before the new SQL is set.
    sqProcHistory->close();
    sqProcHistory->clearParams();
    sqProcHistory->setSql(sql);
    sqProcHistory->setParam(QStringLiteral("Viewer"), fmMain ? fmMain->UserID : -1);
    sqProcHistory->setParams(seen);
    if (cbState->currentIndex() > 0)
        sqProcHistory->setParam(QStringLiteral("StateID"), StateIDs.value(cbState->currentIndex() - 1));
    for (auto it = Params.begin(); it != Params.end(); ++it)
        sqProcHistory->setParam(it.key(), it.value());
    sqProcHistory->open();

    // Emptied before the grid. If clearing the grid changes the selection,
    // sqProcHistoryAfterScroll runs in the middle of this and must find no record rather than an
    // old one.
    HistoryRows.clear();
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(sqProcHistory->recordCount());
    int r = 0;
    // Null becomes -1, so the "> 0" tests elsewhere treat a missing client or entry as none.
    auto id = [this](const char* name) {
        const FbField f = sqProcHistory->field(QString::fromLatin1(name));
        return f.isNull() ? -1 : f.asInteger();
    };
    for (sqProcHistory->first(); !sqProcHistory->eof(); sqProcHistory->next(), ++r) {
        HistoryRow row;
        row.ProcHID = id("ProcHID");
        row.ClientID = id("ClientID") > 0 ? id("ClientID") : -1;
        row.StateID = id("StateID");
        row.GroupID = id("GroupID");
        row.EntryID = id("EntryID");
        row.UserID = id("UserID");
        row.Title = sqProcHistory->field(QStringLiteral("Title")).asString();
        row.Details = sqProcHistory->field(QStringLiteral("Details")).asString();
        row.ProcTime = sqProcHistory->field(QStringLiteral("ProcTime")).asDateTime();
        HistoryRows.append(row);
        // The cells stand in the order of the column headings set in buildWindow. The loop below
        // indexes this list up to ColumnCount, so a new column needs an entry in both places.
        const QStringList cells = {QString::number(row.ProcHID),
                                   FormatDateAndTime(row.ProcTime),
                                   row.Title,
                                   sqProcHistory->field(QStringLiteral("StateName")).asString(),
                                   sqProcHistory->field(QStringLiteral("UserName")).asString(),
                                   sqProcHistory->field(QStringLiteral("ApprovedBy")).asString(),
                                   row.Details,
                                   row.ClientID > 0 ? dmData->GetClientName(row.ClientID) : QString()};
        for (int c = 0; c < ColumnCount; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    sqProcHistory->close();
    // The times whole, never cut short.
    DBGrid1->resizeColumnToContents(ColProcTime);
    if (!HistoryRows.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    // Called directly as well, because an empty result may leave the selection unchanged and send
    // no signal; the buttons must still be disabled then.
    sqProcHistoryAfterScroll();
}

// Lists all executions of one client, without the row limit but still within the state chosen in
// cbState. The number is kept for the client report, whose button is visible only while gbClient
// is shown. bbSearchClick hides that box first, so the chosen client lasts until the next search.
void TfmProcMod::chooseClient(int AClientID, const QString& Line)
{
    ClientID = AClientID;
    laClient->setText(Line);
    gbClient->show();
    runHistory(QStringLiteral("h.ClientID = :ClientID"), {{QStringLiteral("ClientID"), AClientID}}, false);
}

void TfmProcMod::chooseVisibleClient(int AClientID)
{
    // A client the user may not see is refused, naming its account, and
    // nothing of his is listed.
    TClient clients(dmData->IBConnection1, dmData->SQLTransaction1);
    TClientInfo info;
    // Only a failure that comes with an error text counts as a refusal. One without a text goes on
    // to chooseClient, where a number that has no executions gives an empty list.
    if (!clients.GetClientInfo(AClientID, info) && !clients.GetLastError().isEmpty()) {
        // A condition that matches nothing empties the list by the usual route, so HistoryRows,
        // the selection and the row buttons are cleared along with the grid.
        runHistory(QStringLiteral("1 = 0"), {}, false);
        Prompts::instance().message(this, windowTitle(), clients.GetLastError());
        return;
    }
    chooseClient(AClientID, QStringLiteral("(%1) ").arg(AClientID) + dmData->GetClientName(AClientID));
}

void TfmProcMod::searchClient(const QString& Text)
{
    // A single match is taken without asking and several are offered for a choice; no match or a
    // cancelled choice leaves chosen false. The number and the line are copied out before the
    // query is closed, as the steps after that still need them.
    ProcClientSearch::Open(sqSearchClient.get(), Text);
    const int found = sqSearchClient->recordCount();
    int id = 0;
    QString line;
    bool chosen = false;
    if (found == 1) {
        sqSearchClient->first();
        id = sqSearchClient->field(QStringLiteral("ClientID")).asInteger();
        line = ProcClientSearch::ClientLine(id, sqSearchClient->field(QStringLiteral("ClientName")).asString());
        chosen = true;
    } else if (found > 1) {
        chosen = ProcClientSearch::Pick(this, sqSearchClient.get(), id, line);
    }
    sqSearchClient->close();
    if (chosen) {
        // The box is emptied only after a client was found. A text that led nowhere stays, so the
        // user can correct it.
        edSearch->clear();
        chooseClient(id, line);
    } else {
        // No client: an empty list.
        runHistory(QStringLiteral("1 = 0"), {}, false);
    }
}

// The one way to refresh the list, also used after deleting, approving or closing an entry window.
// It catches what runHistory throws, so the search helpers need no handling of their own, and a
// call to them from elsewhere would need its own.
void TfmProcMod::bbSearchClick()
{
    if (!sqProcHistory)
        return;
    gbClient->hide();
    const QString text = edSearch->text().trimmed();
    try {
        int id = 0;
        // The order of the cases decides what a text means. Nothing typed lists the newest
        // executions. A whole number such as 125 is client 125 or execution 125, depending on the
        // radio button. Other text is looked for among the clients, or in the titles and details
        // of the executions.
        if (text.isEmpty())
            runHistory(QString(), {}, true);
        else if (ReadWholeID(text, id) && rbSearchCLient->isChecked())
            chooseVisibleClient(id);
        else if (ReadWholeID(text, id))
            runHistory(QStringLiteral("h.ProcHID = :ProcHID"), {{QStringLiteral("ProcHID"), id}}, false);
        else if (rbSearchCLient->isChecked())
            searchClient(text);
        else
            runHistory(QStringLiteral("h.Title containing :Text or h.Details containing :Text"),
                       {{QStringLiteral("Text"), text}}, false);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء البحث"), QString::fromUtf8(e.what()));
    }
}

// Returns the record behind the selected grid row, or null when none is selected. The pointer
// leads into HistoryRows and is good only until the next runHistory, so a handler that searches
// again or opens a dialog must copy what it needs.
const TfmProcMod::HistoryRow* TfmProcMod::CurrentRow() const
{
    const int r = DBGrid1->currentRow();
    // The current row alone is not enough, since a grid can keep a current cell after its
    // selection was cleared.
    const QList<QTableWidgetItem*> selected = DBGrid1->selectedItems();
    if (selected.isEmpty() || r < 0 || r >= HistoryRows.size())
        return nullptr;
    return &HistoryRows[r];
}

void TfmProcMod::sqProcHistoryAfterScroll()
{
    const HistoryRow* row = CurrentRow();
    bbReport->setEnabled(row != nullptr);
    // Approving needs an execution that is waiting for it. Deleting needs one that has an entry
    // and was recorded by this same user. The age limit for deleting is left to bbDeleteClick,
    // which asks the server for the time.
    bbApprove->setEnabled(row && row->StateID == TProcedure::StateAwaiting && canUseProc());
    bbDelete->setEnabled(row && row->EntryID > 0 && fmMain && row->UserID == fmMain->UserID && canUseProc());
}

void TfmProcMod::bbReportClick()
{
    const HistoryRow* row = CurrentRow();
    if (!row)
        return;
    TfmProcHistoryReport report;
    report.PrintProcHistory(row->ProcHID);
}

void TfmProcMod::bbDeleteClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    const HistoryRow* current = CurrentRow();
    if (!current)
        return;
    // The row as it stands now, as others may have changed it.
    TProcHistoryInfo row;
    // Ends the running transaction first. A snapshot taken when it began would not show what
    // others have committed since then.
    try {
        dmData->Commit();
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حذف اﻹجراء"), QString::fromUtf8(e.what()));
        return;
    }
    if (!m_store->GetHistory(current->ProcHID, row)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حذف اﻹجراء"), m_store->LastError);
        // The search rebuilds HistoryRows, so current points to nothing valid after this and the
        // handler has to return.
        bbSearchClick();
        return;
    }
    // The same conditions that enable the button, now applied to the fresh record: the execution
    // may have lost its entry since the list was read.
    if (row.EntryID <= 0 || !fmMain || row.UserID != fmMain->UserID) {
        Prompts::instance().message(this, windowTitle(), QStringLiteral("لا يُمكن حذف هذا اﻹجراء"));
        return;
    }
    const int hours = fmMain->AllowedHours;
    // The age is measured by the server's clock, so the time set on the workstation has no
    // influence. With 24 hours allowed and a server time of 10:00, an execution from 09:59 the day
    // before is refused, while one from exactly 10:00 still passes.
    if (row.ProcTime < dmData->GetServerTime().addSecs(-qint64(hours) * 3600)) {
        Prompts::instance().message(this, windowTitle(),
                                    QStringLiteral("لا يُمكن حذف إجراء مضى على إدخاله أكثر من ") + QString::number(hours)
                                        + QStringLiteral(" ساعة"));
        return;
    }
    if (!Prompts::instance().question(this, QStringLiteral("حذف إجراء"),
                                      QStringLiteral("هل تريد حذف اﻹجراء: ") + row.Title))
        return;
    if (!m_store->DeleteProcHistory(row.ProcHID))
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حذف اﻹجراء"), m_store->LastError);
    // Searches again after a failure too, as the list may be out of date in that case.
    bbSearchClick();
}

void TfmProcMod::bbApproveClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    const HistoryRow* current = CurrentRow();
    if (!current)
        return;
    // A copy, not the pointer. While the dialog is open, an entry window can close and run the
    // search, which rebuilds HistoryRows under it.
    const HistoryRow row = *current;
    TfmApproveProc dialog(this);
    dialog.edTitle->setText(row.Title);
    dialog.edDetails->setText(row.Details);
    const bool client = row.ClientID > 0;
    dialog.laClient->setText(client ? dmData->GetClientName(row.ClientID) : QString());
    dialog.laClient->setVisible(client);
    dialog.laClientLabel->setVisible(client);
    // Two results are not amounts. With -2 the sum could not be read; the error is reported and
    // the value goes on as 0. With -1 the value and its label are hidden, so the text set below is
    // not seen.
    qint64 value = m_store->GetProcHistoryValueUnits(row.ProcHID);
    if (value == -2) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حساب قيمة اﻹجراء"), m_store->LastError);
        value = 0;
    }
    dialog.laValue->setVisible(value != -1);
    dialog.laValueLabel->setVisible(value != -1);
    dialog.laValue->setText(ProcFormula::FormatTotal(value) + QLatin1Char(' ') + fmMain->CurrencyUnit);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Asked again where it runs: the dialog was open meanwhile.
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    // Disabled so that a second click cannot approve again while this runs. The search at the end
    // sets the button anew from the row selected then.
    bbApprove->setEnabled(false);
    // Title and details are taken from the dialog, where they may have been edited; the number and
    // the group come from the copied row. FailedInDatabase picks between the approving and the
    // saving message.
    if (!m_store->ApproveProcHistory(row.ProcHID, dialog.edTitle->text(), dialog.edDetails->text(), row.GroupID))
        TfmMain::ShowError(ModuleKey,
                           m_store->FailedInDatabase ? QStringLiteral("حدث خطأ أثناء إعتماد الإجراء")
                                                     : QStringLiteral("حدث خطأ أثناء حفظ اﻹجراء"),
                           m_store->LastError);
    bbSearchClick();
}

void TfmProcMod::bbClientReportClick()
{
    // Holds the client set by the last chooseClient; without one there is nothing to report.
    if (ClientID <= 0)
        return;
    TfmClientProcHReport report;
    report.PrintClientProcs(ClientID);
}

// ---- Settings ----------------------------------------------------------------

void TfmProcMod::ApplySettingsRights()
{
    // Run from Init, so a right changed later is noticed by the HasRight calls in the click
    // handlers and not by these buttons.
    const TSecurityClass* s = fmMain ? fmMain->Security : nullptr;
    const bool proc = s && s->CanUseProc();
    sbGroups->setEnabled(proc);
    sbProcedures->setEnabled(proc);
    sbClients->setVisible(s && s->CanUseClient());
    // A user with the client right alone sees the button but cannot press it, since the settings
    // also need the procedure right. Testing proc first guards the pointer as well: it can be true
    // only when s is not null.
    sbClients->setEnabled(proc && s->CanUseClient());
    sbClientGroups->setVisible(s && s->IsClientAdm());
    sbClientGroups->setEnabled(proc && s->IsClientAdm());
}

TfmEditTable* TfmProcMod::findEditor(QWidget* Host, const QString& Caption) const
{
    // The caption is the key by which an editor is found again, so findEditor and newEditor must
    // be given the same text. The cast relies on the meta object passed here, which asks for a
    // TfmEditTable.
    return static_cast<TfmEditTable*>(TfmMain::FindFormByCaption(Host, Caption, TfmEditTable::staticMetaObject));
}

TfmEditTable* TfmProcMod::newEditor(QWidget* Host, const QString& Caption)
{
    auto* editor = new TfmEditTable(Host);
    editor->setWindowTitle(Caption);
    // The host must already have a layout. Panel1 and tsConfig both get theirs in buildWindow.
    Host->layout()->addWidget(editor);
    return editor;
}

// Makes Widget the one visible page of the settings. Pages live in two places, inside Panel1 or
// directly on tsConfig next to it, so both are cleared of other widgets. The tool buttons on
// tsConfig are spared because they are the way to the other pages.
void TfmProcMod::showOnSettings(QWidget* Widget)
{
    for (QObject* child : Panel1->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != Widget)
            w->hide();
    for (QObject* child : tsConfig->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != Widget && w != Panel1 && !qobject_cast<QToolButton*>(w))
            w->hide();
    // Panel1 gives up its room when the page stands directly on tsConfig; left visible, it would
    // take space as an empty frame.
    Panel1->setVisible(Widget->parentWidget() == Panel1);
    Widget->show();
}

TfmEditTable* TfmProcMod::sbGroupsClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return nullptr;
    // Built on the first click and found by its caption after that, so the table setup and the
    // labels are done once.
    TfmEditTable* editor = findEditor(Panel1, QStringLiteral("Edit Groups"));
    if (!editor) {
        editor = newEditor(Panel1, QStringLiteral("Edit Groups"));
        editor->WriteRights = {&TSecurityClass::CanUseProc};
        editor->SetupTable(QStringLiteral("تعديل المجموعات"), dmData->IBConnection1, QStringLiteral("ProcGroups"),
                           QStringLiteral("GroupID"), nullptr, nullptr);
        editor->SetFieldLabel(QStringLiteral("GroupID"), QStringLiteral("رقم المجموعة"));
        editor->SetFieldLabel(QStringLiteral("GroupName"), QStringLiteral("إسم المجموعة"));
        editor->SetFieldLabel(QStringLiteral("PermissionCode"), QStringLiteral("رمز السماحية"));
        editor->SaveFieldSettings();
    }
    showOnSettings(editor);
    return editor;
}

TfmEditTable* TfmProcMod::sbClientGroupsClick()
{
    if (!HasRight(this, {&TSecurityClass::IsClientAdm}))
        return nullptr;
    TfmEditTable* editor = findEditor(Panel1, QStringLiteral("Edit Client Groups"));
    if (!editor) {
        editor = newEditor(Panel1, QStringLiteral("Edit Client Groups"));
        SetupClientGroupsEditor(editor);
        editor->SaveFieldSettings();
        editor->DBGrid1->resizeColumnsToContents();
        // Mouse and keyboard lead to the same handler with the column in question. The editor's
        // own grid sends the signal, so the connection ends with the editor and the captured
        // pointer is not used after it.
        connect(editor->DBGrid1, &QTableView::clicked, this,
                [this, editor](const QModelIndex& index) { ClientGroupsGridClick(editor, index.column()); });
        OpenBranchPickerByKey(editor, [this, editor] {
            ClientGroupsGridClick(editor, editor->DBGrid1->currentIndex().column());
        });
    }
    showOnSettings(editor);
    return editor;
}

void TfmProcMod::ClientGroupsGridClick(TfmEditTable* Editor, int Column)
{
    // Acts only on the branch column, which is recognised by its field name because a column
    // number would break when columns move. Case is ignored, as Firebird reports unquoted names in
    // upper case. An empty table has no row to receive the account.
    if (Editor->Datasource1->fieldAt(Column).compare(QStringLiteral("BranchAccountID"), Qt::CaseInsensitive) != 0
        || !fmAccountsTree || Editor->sqEditTable->isEmpty())
        return;
    fmAccountsTree->ShowTree(QStringLiteral("اختيار فرع العملاء"), -1, true, true, 2, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    try {
        // The chosen account is posted right away instead of when the user leaves the row, so an
        // error appears while the choice is still in view.
        Editor->sqEditTable->edit();
        Editor->sqEditTable->field(QStringLiteral("BranchAccountID")).setValue(fmAccountsTree->SelectedAccountID);
        Editor->sqEditTable->post();
    } catch (const std::exception& e) {
        Prompts::instance().message(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

TfmEditTable* TfmProcMod::sbClientsClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return nullptr;
    TfmEditTable* editor = findEditor(Panel1, QStringLiteral("Edit Clients"));
    if (!editor) {
        editor = newEditor(Panel1, QStringLiteral("Edit Clients"));
        editor->WriteRights = {&TSecurityClass::CanUseClient};
        // The navigator's insert would add a blank row directly in the table; new clients go
        // through the dialog opened by bbAddNew.
        editor->DBNavigator1->button(DBNavigator::nbInsert)->hide();
        // The clients the user may see, and no other.
        editor->sqEditTable->setSql(QStringLiteral(
            "select * from Clients c inner join ClientGroups on c.GroupID = ClientGroups.GroupID\nwhere ")
            + TClient::SeenClientsSql() + QStringLiteral("\norder by ClientID"));
        editor->SelectParams = TClient::SeenClientsParams();
        // A fresh dialog for every addition: the dialog frees itself when closed.
        editor->SetupTable(QStringLiteral("العملاء"), dmData->IBConnection1, QStringLiteral("Clients"),
                           QStringLiteral("ClientID"), nullptr, nullptr);
        editor->bbAddNew->show();
        editor->bbEdit->show();
        // Removes the connections from this button to the editor and leaves others alone.
        // Otherwise one click could run the editor's own action as well as the handler connected
        // below.
        disconnect(editor->bbAddNew, nullptr, editor, nullptr);
        disconnect(editor->bbEdit, nullptr, editor, nullptr);
        connect(editor->bbAddNew, &QPushButton::clicked, this, &TfmProcMod::AddClientClick);
        connect(editor->bbEdit, &QPushButton::clicked, this, [this, editor] { EditClientClick(editor); });
    }
    const std::pair<const char*, const char*> labels[] = {
        {"ClientID", "رقم العميل"}, {"RegTime", "تاريخ التسجيل"}, {"ClientName", "إسم العميل"},
        {"Address", "العنوان"},     {"Phone1", "هاتف 1"},         {"Phone2", "هاتف 2"},
        {"Email", "بريد"},          {"Notes", "ملاحظات"},         {"GroupName", "المجموعة"},
        {"AccountID", "رقم الحساب"}};
    // The labels and the read-only and hidden columns are applied on every click, not just the
    // first. The captions hold Arabic text in UTF-8 and need fromUtf8, while the field names are
    // plain ASCII.
    for (const auto& [field, label] : labels)
        editor->SetFieldLabel(QString::fromLatin1(field), QString::fromUtf8(label));
    editor->SetFieldReadOnly(QStringLiteral("RegTime"), true);
    // A client's account is given by the client dialog, which asks whether
    // the user may see it; never typed as a number here.
    editor->SetFieldReadOnly(QStringLiteral("AccountID"), true);
    // The join returns GroupID from both tables, the second one as GroupID_1. Both are hidden,
    // since GroupName already shows the group in words.
    for (const char* hidden : {"GroupID", "GroupID_1", "BranchAccountID"})
        editor->SetFieldVisible(QString::fromLatin1(hidden), false);
    editor->SaveFieldSettings();
    showOnSettings(editor);
    return editor;
}

void TfmProcMod::AddClientClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseClient}))
        return;
    auto* dialog = new TfmNewClient(Panel1);
    Panel1->layout()->addWidget(dialog);
    // True asks for a new client, which has no number yet, hence the 0; EditClientClick passes
    // false and the number of the current row.
    dialog->SetupClientForm(true, 0);
    dialog->show();
}

void TfmProcMod::EditClientClick(TfmEditTable* Editor)
{
    // With an empty table there is no current row to take a ClientID from.
    if (!HasRight(this, {&TSecurityClass::CanUseClient}) || Editor->sqEditTable->isEmpty())
        return;
    auto* dialog = new TfmNewClient(Panel1);
    Panel1->layout()->addWidget(dialog);
    dialog->SetupClientForm(false, Editor->sqEditTable->field(QStringLiteral("ClientID")).asInteger());
    dialog->show();
}

TfmEditTable* TfmProcMod::sbProceduresClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return nullptr;
    // Done on each click and before the editor reads the table. When it fails, the settings page
    // stays as it was and no editor is returned.
    if (!m_store->ClearUnknownClients()) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة اﻹجراءات"), m_store->LastError);
        return nullptr;
    }
    // This editor stands on tsConfig itself, not in Panel1, together with its two forms, so that
    // showOnSettings can swap one for another over the whole page.
    TfmEditTable* editor = findEditor(tsConfig, QStringLiteral("Edit Procedures"));
    if (!editor) {
        editor = newEditor(tsConfig, QStringLiteral("Edit Procedures"));
        editor->WriteRights = {&TSecurityClass::CanUseProc};
        editor->DBNavigator1->button(DBNavigator::nbInsert)->hide();
        m_addProc = new TfmNewProc(tsConfig);
        m_editProc = new TfmNewProc(tsConfig);
        for (TfmNewProc* form : {m_addProc.data(), m_editProc.data()}) {
            tsConfig->layout()->addWidget(form);
            form->hide();
        }
        // The forms and the buttons keep these lambdas for as long as they live, so the editor is
        // held through a QPointer and tested before use.
        QPointer<TfmEditTable> host(editor);
        // Passed as a function rather than a number, so that the edit form can ask for the row
        // that is current at the time. It gives -1 when there is no editor or no row.
        auto currentProc = [host]() {
            if (!host || host->sqEditTable->isEmpty())
                return -1;
            return host->sqEditTable->field(QStringLiteral("ProcID")).asInteger();
        };
        m_addProc->SetupProcForm(editor, true);
        m_editProc->SetupProcForm(editor, false, currentProc);
        // A saved definition shows in the list and among the buttons.
        auto saved = [this, host] {
            if (host) {
                host->sqEditTable->refresh();
                host->show();
            }
            LoadProcButtons();
        };
        m_addProc->onSaved = saved;
        m_editProc->onSaved = saved;
        // The procedures the user may see, as their buttons list them.
        editor->sqEditTable->setSql(QStringLiteral("select * from Procedures p\nwhere ")
                                    + TProcedure::SeenProcSql(QStringLiteral("p.ProcID"))
                                    + QStringLiteral("\norder by ProcID"));
        editor->SelectParams = TClient::SeenClientsParams();
        editor->SetupTable(QStringLiteral("اﻹجراءات"), dmData->IBConnection1, QStringLiteral("Procedures"),
                           QStringLiteral("ProcID"), nullptr, nullptr);
        // The forms stand in the editor's place while they are open.
        editor->AddForm = nullptr;
        editor->bbAddNew->show();
        editor->bbEdit->show();
        disconnect(editor->bbAddNew, nullptr, editor, nullptr);
        disconnect(editor->bbEdit, nullptr, editor, nullptr);
        connect(editor->bbAddNew, &QPushButton::clicked, this, [this] {
            if (m_addProc)
                showOnSettings(m_addProc);
        });
        // Opens the edit form only when there is a row to edit; the add form needs none.
        connect(editor->bbEdit, &QPushButton::clicked, this, [this, host] {
            if (m_editProc && host && !host->sqEditTable->isEmpty())
                showOnSettings(m_editProc);
        });
        // Opening a form hid the list, so both closing buttons of both forms have to bring it
        // back. Without these connections closing a form would leave the page empty.
        for (TfmNewProc* form : {m_addProc.data(), m_editProc.data()})
            for (QPushButton* close : {form->BitBtn3, form->BitBtn1})
                connect(close, &QPushButton::clicked, this, [host] {
                    if (host)
                        host->show();
                });
    }
    const std::pair<const char*, const char*> labels[] = {
        {"ProcID", "رقم اﻹجراء"},     {"ProcTitle", "إسم اﻹجراء"},   {"ProcGroupID", "المجموعة"},
        {"EntryType", "نوع الإجراء"}, {"IncludeClient", "ربط بعميل"}, {"NeedApprove", "يتطلب إعتماد"},
        {"Notes", "ملاحظات"}};
    for (const auto& [field, label] : labels)
        editor->SetFieldLabel(QString::fromLatin1(field), QString::fromUtf8(label));
    showOnSettings(editor);
    return editor;
}
