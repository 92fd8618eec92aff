#include "TfmProcMod.h"

#include "FbQuery.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "ProcClientSearch.h"
#include "ProcFormula.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TSecurityClass.h"
#include "TfmApproveProc.h"
#include "TfmClientProcHReport.h"
#include "TfmMain.h"
#include "TfmProcEntry.h"
#include "TfmProcHistoryReport.h"
#include "UsageReport.h"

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
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString ModuleKey = QStringLiteral("procedures");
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
    return fmMain && fmMain->Security && fmMain->Security->CanUseProc();
}

// A whole number that fits an id.
bool wholeID(const QString& Text, int& ID)
{
    if (!TfmMain::IsDigits(Text))
        return false;
    bool ok = false;
    ID = Text.toInt(&ok);
    return ok;
}

} // namespace

TfmProcMod::TfmProcMod(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
}

TfmProcMod::~TfmProcMod() = default;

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
    auto* proceduresLayout = new QVBoxLayout(tsProcedures);
    proceduresLayout->setContentsMargins(0, 0, 0, 0);
    proceduresLayout->addWidget(splitter);

    // The settings.
    sbGroups = toolButton(tsConfig, QStringLiteral("sbGroups"), QStringLiteral("المجموعات"));
    sbClients = toolButton(tsConfig, QStringLiteral("sbClients"), QStringLiteral("العملاء"));
    sbProcedures = toolButton(tsConfig, QStringLiteral("sbProcedures"), QStringLiteral("اﻹجراءات"));
    sbClientGroups = toolButton(tsConfig, QStringLiteral("sbClientGroups"), QStringLiteral("مجموعات العملاء"));
    // The editors of the settings page are not part of the program yet.
    for (QToolButton* b : {sbGroups, sbClients, sbProcedures, sbClientGroups})
        b->setEnabled(false);
    Panel1 = new QFrame(tsConfig);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* configButtons = new QHBoxLayout;
    for (QToolButton* b : {sbGroups, sbClients, sbProcedures, sbClientGroups})
        configButtons->addWidget(b);
    configButtons->addStretch();
    auto* configLayout = new QVBoxLayout(tsConfig);
    configLayout->addLayout(configButtons);
    configLayout->addWidget(Panel1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    connect(BitBtn1, &QToolButton::clicked, this, &QWidget::close);
    connect(sbMain, &QToolButton::clicked, this, [this] {
        PageControl1->setCurrentWidget(tsProcedures);
        LoadProcButtons();
    });
    connect(sbSettings, &QToolButton::clicked, this, [this] {
        if (canUseProc())
            PageControl1->setCurrentWidget(tsConfig);
    });
    connect(bbSearch, &QPushButton::clicked, this, &TfmProcMod::bbSearchClick);
    connect(edSearch, &QLineEdit::returnPressed, this, &TfmProcMod::bbSearchClick);
    connect(cbState, &QComboBox::activated, this, &TfmProcMod::bbSearchClick);
    connect(rbSearchCLient, &QRadioButton::clicked, edSearch, qOverload<>(&QWidget::setFocus));
    connect(rbSearchProc, &QRadioButton::clicked, edSearch, qOverload<>(&QWidget::setFocus));
    connect(bbReport, &QPushButton::clicked, this, &TfmProcMod::bbReportClick);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TfmProcMod::bbReportClick);
    connect(bbApprove, &QPushButton::clicked, this, &TfmProcMod::bbApproveClick);
    connect(bbDelete, &QPushButton::clicked, this, &TfmProcMod::bbDeleteClick);
    connect(bbClientReport, &QPushButton::clicked, this, &TfmProcMod::bbClientReportClick);
    connect(DBGrid1, &QTableWidget::itemSelectionChanged, this, &TfmProcMod::sqProcHistoryAfterScroll);
}

void TfmProcMod::Init()
{
    if (!m_store) {
        m_store = std::make_unique<TProcedure>(dmData->IBConnection1, dmData->SQLTransaction1);
        sqProcHistory = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
        sqSearchClient = std::make_unique<FbQuery>(dmData->IBConnection1, dmData->SQLTransaction1);
    }
    LoadProcButtons();
    sbSettings->setEnabled(canUseProc());
    PageControl1->setCurrentWidget(tsProcedures);
    QStringList states;
    try {
        dmData->FillTableList(QStringLiteral("ProcStates"), QStringLiteral("StateID"), QStringLiteral("StateName"),
                              states, StateIDs);
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء قراءة حالات اﻹجراءات"), QString::fromUtf8(e.what()));
    }
    cbState->clear();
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
    QWidget::resizeEvent(Event);
    ArrangeProcButtons();
}

// ---- Procedure buttons -----------------------------------------------------

void TfmProcMod::FreeProcButtons()
{
    qDeleteAll(ProcButtons);
    ProcButtons.clear();
}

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
    FreeProcButtons();
    if (!canUseProc())
        return;
    try {
        FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
        q.setSql(QStringLiteral("select ProcID, ProcTitle, EntryType from Procedures order by ProcGroupID, ProcID"));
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
            b->show();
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
    int column = 0;
    int top = 20;
    for (QToolButton* b : ProcButtons)
        placeButton(b, column, top);
}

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
        QPointer<TfmProcMod> self(this);
        entry->onClosed = [self] {
            if (self)
                self->bbSearchClick();
        };
        if (!entry->LoadProcEntry(ProcID)) {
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
    QString sql = QStringLiteral(
        "select h.ProcHID, h.ProcTime, h.Title, s.StateName, h.UserName, h.ApprovedBy, h.Details, h.ClientID, "
        "h.ProcID, h.StateID, h.GroupID, h.EntryID, h.UserID from ProcHistory h left join ProcStates s on "
        "s.StateID = h.StateID where (h.UserID is null or exists (select 1 from UserGroups a join UserGroups b "
        "on b.GroupID = a.GroupID where a.UserID = h.UserID and b.UserID = :Viewer))");
    if (!Condition.isEmpty())
        sql += QStringLiteral(" and (") + Condition + QLatin1Char(')');
    if (cbState->currentIndex() > 0)
        sql += QStringLiteral(" and h.StateID = :StateID");
    sql += QStringLiteral(" order by h.ProcHID desc");
    if (Newest)
        sql += QStringLiteral(" rows %1").arg(NewestRows);
    sqProcHistory->close();
    sqProcHistory->clearParams();
    sqProcHistory->setSql(sql);
    sqProcHistory->setParam(QStringLiteral("Viewer"), fmMain ? fmMain->UserID : -1);
    if (cbState->currentIndex() > 0)
        sqProcHistory->setParam(QStringLiteral("StateID"), StateIDs.value(cbState->currentIndex() - 1));
    for (auto it = Params.begin(); it != Params.end(); ++it)
        sqProcHistory->setParam(it.key(), it.value());
    sqProcHistory->open();

    HistoryRows.clear();
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(sqProcHistory->recordCount());
    int r = 0;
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
    if (!HistoryRows.isEmpty())
        DBGrid1->setCurrentCell(0, 0);
    sqProcHistoryAfterScroll();
}

void TfmProcMod::chooseClient(int AClientID, const QString& Line)
{
    ClientID = AClientID;
    laClient->setText(Line);
    gbClient->show();
    runHistory(QStringLiteral("h.ClientID = :ClientID"), {{QStringLiteral("ClientID"), AClientID}}, false);
}

void TfmProcMod::searchClient(const QString& Text)
{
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
        edSearch->clear();
        chooseClient(id, line);
    } else {
        // No client: an empty list.
        runHistory(QStringLiteral("1 = 0"), {}, false);
    }
}

void TfmProcMod::bbSearchClick()
{
    if (!sqProcHistory)
        return;
    gbClient->hide();
    const QString text = edSearch->text().trimmed();
    try {
        int id = 0;
        if (text.isEmpty())
            runHistory(QString(), {}, true);
        else if (wholeID(text, id) && rbSearchCLient->isChecked())
            chooseClient(id, QStringLiteral("(%1) ").arg(id) + dmData->GetClientName(id));
        else if (wholeID(text, id))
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

const TfmProcMod::HistoryRow* TfmProcMod::CurrentRow() const
{
    const int r = DBGrid1->currentRow();
    const QList<QTableWidgetItem*> selected = DBGrid1->selectedItems();
    if (selected.isEmpty() || r < 0 || r >= HistoryRows.size())
        return nullptr;
    return &HistoryRows[r];
}

void TfmProcMod::sqProcHistoryAfterScroll()
{
    const HistoryRow* row = CurrentRow();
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
    try {
        dmData->Commit();
    } catch (const std::exception& e) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حذف اﻹجراء"), QString::fromUtf8(e.what()));
        return;
    }
    if (!m_store->GetHistory(current->ProcHID, row)) {
        TfmMain::ShowError(ModuleKey, QStringLiteral("خطأ أثناء حذف اﻹجراء"), m_store->LastError);
        bbSearchClick();
        return;
    }
    if (row.EntryID <= 0 || !fmMain || row.UserID != fmMain->UserID) {
        Prompts::instance().message(this, windowTitle(), QStringLiteral("لا يُمكن حذف هذا اﻹجراء"));
        return;
    }
    const int hours = fmMain->AllowedHours;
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
    bbSearchClick();
}

void TfmProcMod::bbApproveClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseProc}))
        return;
    const HistoryRow* current = CurrentRow();
    if (!current)
        return;
    const HistoryRow row = *current;
    TfmApproveProc dialog(this);
    dialog.edTitle->setText(row.Title);
    dialog.edDetails->setText(row.Details);
    const bool client = row.ClientID > 0;
    dialog.laClient->setText(client ? dmData->GetClientName(row.ClientID) : QString());
    dialog.laClient->setVisible(client);
    dialog.laClientLabel->setVisible(client);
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
    bbApprove->setEnabled(false);
    if (!m_store->ApproveProcHistory(row.ProcHID, dialog.edTitle->text(), dialog.edDetails->text(), row.GroupID))
        TfmMain::ShowError(ModuleKey, QStringLiteral("حدث خطأ أثناء حفظ اﻹجراء"), m_store->LastError);
    bbSearchClick();
}

void TfmProcMod::bbClientReportClick()
{
    if (ClientID <= 0)
        return;
    TfmClientProcHReport report;
    report.PrintClientProcs(ClientID);
}
