/*
 * Runs the accounting module's window: a work page, a settings page and a requests page, switched
 * by buttons because the tab bars are hidden. buildWindow makes the controls, then FormCreate
 * applies the user's rights, fills the button bars, looks for requests and creates the journal.
 * The panel paEntry shows the user's groups beside either entry templates or reports, which are
 * read from the database for CurrentGroupID, so the group buttons are built before the others. The
 * click handlers mostly open dialogs, and an accepted entry reloads the journal through
 * refreshJournal. Requests and fmTransactions may be null, and their users test for that.
 */
#include "TfmAccountingMod.h"

#include "AccountsOperation.h"
#include "AmountWidth.h"
#include "LeftToRightColumn.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "NumberText.h"
#include "Formatting.h"
#include "ModulePageBar.h"
#include "ModuleWindow.h"
#include "TGroup.h"
#include "TRequest.h"
#include "TfmApplyRequest.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAccountsTree.h"
#include "TfmAccountsReport.h"
#include "TfmAddTrans.h"
#include "TfmCloseAccounts.h"
#include "TfmDateDialog.h"
#include "TfmEditAccounts.h"
#include "TfmEditEntryForms.h"
#include "TfmEditGroups.h"
#include "TfmEntryForm.h"
#include "TfmEditReports.h"
#include "TfmMain.h"
#include "TfmMultiEntry.h"
#include "TfmSelAccounts.h"
#include "TfmSelectGeneralReport.h"
#include "TfmSetTransNum.h"
#include "TfmTransactions.h"
#include "TfmVerticalEntry.h"
#include "THejriDatePicker.h"
#include "UsageReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Template bar: columns 205 apart, 160 pixels kept free on the right for the
// group buttons; rows 70 apart when built, 50 apart once laid out.
constexpr int TemplateStep = 205;
// The buttons are 200 wide, so templates stand 5 pixels apart and reports 10.
constexpr int ReportStep = 210;
constexpr int BarMargin = 160;
// Leaves room for the two toggles at the top of the panel, which end at 8 + 32 = 40.
constexpr int FirstRowTop = 50;
constexpr int TemplateBuildRowStep = 70;
constexpr int LayoutRowStep = 50;
// Equal to the height of a group button, so the groups stack without a gap.
constexpr int GroupStep = 50;

// Places the buttons of a bar right to left, Step apart, leaving BarMargin
// free on the right; a button that would reach into it starts a new row,
// RowStep lower.
class BarRows
{
public:
    BarRows(int Width, int Step, int RowStep)
        : m_width(Width), m_step(Step), m_rowStep(RowStep)
    {
    }

    // Buttons must be passed in display order, as each call moves on by one column. With a width
    // of 800 and a step of 205, three buttons land at x = 435, 230 and 25; a fourth would need 4 *
    // 205 + 160 = 980 and starts the next row at 435.
    void place(QToolButton* b)
    {
        ++m_column;
        if (m_column * m_step + BarMargin > m_width) {
            m_column = 1;
            m_top += m_rowStep;
        }
        b->move(m_width - m_column * m_step - BarMargin, m_top);
    }

private:
    int m_width;
    int m_step;
    int m_rowStep;
    // Zero before the first button, as place counts up before it uses the column.
    int m_column = 0;
    int m_top = FirstRowTop;
};

QToolButton* pageButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    // Auto-exclusive works among buttons of one parent: checking one page button releases the
    // others, so no handler has to do it.
    b->setAutoExclusive(true);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(100, 32);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

// Unlike the page buttons these are not checkable: they start an action and hold no state.
QToolButton* stripButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(96, 34);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* manageButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumSize(160, 40);
    return b;
}

// The rule of a control: shown when Visible; usable when Allowed and its
// window is part of the program.
void applyRule(QWidget* w, bool Visible, bool Allowed, bool Wired)
{
    // Visible and Allowed are separate so that a control can stay in sight but greyed, as
    // bbCloseAccounts does for a user who may not edit.
    w->setVisible(Visible);
    w->setEnabled(Allowed && Wired);
}

// A 24 x 24 picture of a sheet with lines; Accent marks the kind.
QIcon sheetIcon(const QColor& Accent, bool Chart)
{
    QPixmap pix(24, 24);
    // A new pixmap has undefined contents, so it is cleared before the sheet is drawn on it.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 90, 110), 1));
    p.setBrush(QColor(252, 252, 248));
    // The half-pixel offsets put the one-pixel outline on whole pixels.
    p.drawRoundedRect(QRectF(3.5, 2.5, 17, 19), 2, 2);
    if (Chart) {
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawRect(QRectF(6, 13, 3, 6));
        p.drawRect(QRectF(10.5, 9, 3, 10));
        p.drawRect(QRectF(15, 6, 3, 13));
    } else {
        p.setPen(QPen(Accent, 1.6));
        // Three lines, at y = 7, 12 and 17.
        for (int y = 7; y <= 17; y += 5)
            p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
    }
    return QIcon(pix);
}

QIcon stackIcon(const QColor& Accent)
{
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn from the back sheet to the front one, so that each covers part of the one behind. The
    // back sheet is offset by 5 and still ends inside the 24 pixels.
    for (int i = 2; i >= 0; --i) {
        p.setPen(QPen(QColor(80, 90, 110), 1));
        p.setBrush(i == 0 ? QColor(252, 252, 248) : QColor(225, 228, 236));
        p.drawRoundedRect(QRectF(2.5 + i * 2.5, 2.5 + i * 2.5, 14, 15), 2, 2);
    }
    p.setPen(QPen(Accent, 1.6));
    for (int y = 7; y <= 14; y += 3)
        p.drawLine(QPointF(5, y), QPointF(14, y));
    return QIcon(pix);
}

} // namespace

TfmAccountingMod::TfmAccountingMod(QWidget* parent)
    : QWidget(parent)
{
    // FormCreate works on the controls that buildWindow makes, so the two steps must keep this
    // order.
    startModuleWindow(this, [this] { buildWindow(); }, [this] { FormCreate(); }, &TfmMain::AppException);
}

TfmAccountingMod::~TfmAccountingMod()
{
    // FormClose may have freed this already; it leaves a null pointer, which makes a second delete
    // harmless.
    delete Requests;
    Requests = nullptr;
    // fmTransactions is a global, so it is deleted here only if that journal sits inside this
    // window.
    if (fmTransactions && isAncestorOf(fmTransactions))
        delete fmTransactions;
}

void TfmAccountingMod::buildWindow()
{
    setObjectName(QStringLiteral("fmAccountingMod"));
    setWindowTitle(QStringLiteral("الحسابات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 640);
    buildImages();

    // The page buttons along the top.
    QFrame* top = modulePageBar(this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(6, 4, 6, 2);
    topRow->setSpacing(4);
    sbAccounting = pageButton(top, QStringLiteral("sbAccounting"), QStringLiteral("الحسابات"));
    sbSettings = pageButton(top, QStringLiteral("sbSettings"), QStringLiteral("اﻹعدادات"));
    sbRequests = pageButton(top, QStringLiteral("sbRequests"), QStringLiteral("الطلبات"));
    sbAccounting->setChecked(true);
    // Stays hidden until FormCreate finds that there are requests.
    sbRequests->hide();
    SpeedButton1 = moduleCloseButton(top, QStringLiteral("SpeedButton1"));
    topRow->addWidget(sbAccounting);
    topRow->addWidget(sbSettings);
    topRow->addWidget(sbRequests);
    topRow->addStretch(1);
    topRow->addWidget(SpeedButton1, 0, Qt::AlignTop);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->tabBar()->hide();
    PageControl1->setDocumentMode(true);

    // The accounting page: the strip of buttons, then the journal above the bar panel.
    tsAccounting = new QWidget;
    tsAccounting->setObjectName(QStringLiteral("tsAccounting"));
    auto* accLayout = new QVBoxLayout(tsAccounting);
    accLayout->setContentsMargins(0, 0, 0, 0);
    accLayout->setSpacing(0);
    paTemplates = new QFrame(tsAccounting);
    paTemplates->setObjectName(QStringLiteral("paTemplates"));
    paTemplates->setFrameShape(QFrame::StyledPanel);
    auto* strip = new QHBoxLayout(paTemplates);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->setSpacing(2);
    sbAccountsTree = stripButton(paTemplates, QStringLiteral("sbAccountsTree"), QStringLiteral("شجرة الحسابات"));
    sbAddEntry = stripButton(paTemplates, QStringLiteral("sbAddEntry"), QStringLiteral("قيد مزدوج"));
    sbMultiEntry = stripButton(paTemplates, QStringLiteral("sbMultiEntry"), QStringLiteral("قيد متعدد"));
    sbVertical = stripButton(paTemplates, QStringLiteral("sbVertical"), QStringLiteral("قيد عمودي"));
    sbBalance = stripButton(paTemplates, QStringLiteral("sbBalance"), QStringLiteral("الميزان"));
    sbGeneralReport = stripButton(paTemplates, QStringLiteral("sbGeneralReport"), QStringLiteral("تقرير عام"));
    for (QToolButton* b : {sbAccountsTree, sbAddEntry, sbMultiEntry, sbVertical, sbBalance, sbGeneralReport})
        strip->addWidget(b);
    strip->addStretch(1);
    accLayout->addWidget(paTemplates);

    PageControl2 = new QTabWidget(tsAccounting);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->tabBar()->hide();
    PageControl2->setDocumentMode(true);
    tsTrans = new QWidget;
    tsTrans->setObjectName(QStringLiteral("tsTrans"));
    auto* transLayout = new QVBoxLayout(tsTrans);
    transLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, tsTrans);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither the journal nor the bar panel can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    paTrans = new QFrame(Splitter1);
    paTrans->setObjectName(QStringLiteral("paTrans"));
    auto* journalLayout = new QVBoxLayout(paTrans);
    journalLayout->setContentsMargins(0, 0, 0, 0);
    paEntry = new QFrame(Splitter1);
    paEntry->setObjectName(QStringLiteral("paEntry"));
    paEntry->setFrameShape(QFrame::StyledPanel);
    paEntry->setAutoFillBackground(true);
    paEntry->setMinimumHeight(60);
    // The splitter can resize the panel without any resize of the window, so the panel's own
    // resize events are watched in eventFilter.
    paEntry->installEventFilter(this);
    Splitter1->addWidget(paTrans);
    Splitter1->addWidget(paEntry);
    // Extra height goes to the bar panel; the journal keeps its size until the splitter is moved.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({296, 300});
    transLayout->addWidget(Splitter1);
    PageControl2->addTab(tsTrans, QStringLiteral("القيود"));
    accLayout->addWidget(PageControl2, 1);

    // The two toggles are in no layout; placeBarToggles positions them whenever the panel is
    // resized.
    sbEntryButtons = new QToolButton(paEntry);
    sbEntryButtons->setObjectName(QStringLiteral("sbEntryButtons"));
    sbEntryButtons->setText(QStringLiteral("قوالب اﻹدخال"));
    sbReports = new QToolButton(paEntry);
    sbReports->setObjectName(QStringLiteral("sbReports"));
    sbReports->setText(QStringLiteral("التقارير"));
    for (QToolButton* b : {sbEntryButtons, sbReports}) {
        // Checkable but not auto-exclusive: the click handlers keep the two from being down
        // together.
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    // The window starts with the templates showing, so FormCreate normally builds no report
    // buttons.
    sbEntryButtons->setChecked(true);
    PageControl1->addTab(tsAccounting, QStringLiteral("الحسابات"));

    // The settings page.
    tsManage = new QWidget;
    tsManage->setObjectName(QStringLiteral("tsManage"));
    auto* manage = new QGridLayout(tsManage);
    manage->setContentsMargins(24, 24, 24, 24);
    manage->setHorizontalSpacing(16);
    manage->setVerticalSpacing(12);
    bbEditEntryForms = manageButton(tsManage, QStringLiteral("bbEditEntryForms"), QStringLiteral("قوالب الإدخال"));
    bbReportsManage = manageButton(tsManage, QStringLiteral("bbReportsManage"), QStringLiteral("قوالب التقارير"));
    bbEditAccounts = manageButton(tsManage, QStringLiteral("bbEditAccounts"), QStringLiteral("تعديل الحسابات"));
    bbEditGroups = manageButton(tsManage, QStringLiteral("bbEditGroups"), QStringLiteral("تعديل المجموعات"));
    bbCloseAccounts = manageButton(tsManage, QStringLiteral("bbCloseAccounts"), QStringLiteral("إغلاق حسابات"));
    bbSetTransNum = manageButton(tsManage, QStringLiteral("bbSetTransNum"), QStringLiteral("ضبط رقم السند"));
    bbTransferAccounts = manageButton(tsManage, QStringLiteral("bbTransferAccounts"), QStringLiteral("ترحيل حسابات"));
    manage->addWidget(bbEditEntryForms, 0, 0);
    manage->addWidget(bbReportsManage, 1, 0);
    manage->addWidget(bbEditAccounts, 0, 1);
    manage->addWidget(bbEditGroups, 1, 1);
    manage->addWidget(bbCloseAccounts, 0, 2);
    manage->addWidget(bbTransferAccounts, 1, 2);
    manage->addWidget(bbSetTransNum, 2, 2);
    // The empty fourth column and row take up the spare space, which keeps the buttons together in
    // the top corner.
    manage->setColumnStretch(3, 1);
    manage->setRowStretch(3, 1);
    PageControl1->addTab(tsManage, QStringLiteral("إعدادت"));

    // The requests page.
    tsRequests = new QWidget;
    tsRequests->setObjectName(QStringLiteral("tsRequests"));
    auto* req = new QVBoxLayout(tsRequests);
    auto* reqTop = new QHBoxLayout;
    laRequestState = new QLabel(QStringLiteral("الحالة"), tsRequests);
    laRequestState->setObjectName(QStringLiteral("laRequestState"));
    laRequestState->setTextFormat(Qt::PlainText);
    cbRequestState = new QComboBox(tsRequests);
    cbRequestState->setObjectName(QStringLiteral("cbRequestState"));
    // The order matters: bbSearchRequestsClick takes index 1 for executed requests and anything
    // else for pending ones.
    cbRequestState->addItems({QStringLiteral("مطلوبة"), QStringLiteral("منفذة")});
    cbRequestState->setCurrentIndex(0);
    cbRequestState->setMinimumWidth(120);
    bbSearchRequests = new QPushButton(QStringLiteral("بحث"), tsRequests);
    bbSearchRequests->setObjectName(QStringLiteral("bbSearchRequests"));
    bbApplyRequest = new QPushButton(QStringLiteral("عرض"), tsRequests);
    bbApplyRequest->setObjectName(QStringLiteral("bbApplyRequest"));
    reqTop->addWidget(laRequestState);
    reqTop->addWidget(cbRequestState);
    reqTop->addWidget(bbSearchRequests);
    reqTop->addWidget(bbApplyRequest);
    reqTop->addStretch(1);
    req->addLayout(reqTop);
    sgRequests = new QTableWidget(0, 6, tsRequests);
    sgRequests->setObjectName(QStringLiteral("sgRequests"));
    sgRequests->setLayoutDirection(Qt::RightToLeft);
    // The order of these columns is repeated in the cells of bbSearchRequestsClick, and column 0
    // is read back as the request's id.
    sgRequests->setHorizontalHeaderLabels({QStringLiteral("رقم الطلب"), QStringLiteral("التفاصيل"),
                                           QStringLiteral("القيمة"), QStringLiteral("التاريخ"),
                                           QStringLiteral("المستخدم"), QStringLiteral("الحالة")});
    const int widths[] = {100, 200, 150, 100, 100, 100};
    for (int c = 0; c < 6; ++c)
        sgRequests->setColumnWidth(c, widths[c]);
    // Column 2 holds the request's value.
    AmountColumns(sgRequests, {2});
    // The date, then the time, as they are read.
    LeftToRightColumn(sgRequests, 3);
    sgRequests->verticalHeader()->hide();
    sgRequests->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRequests->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgRequests->setSelectionMode(QAbstractItemView::SingleSelection);
    req->addWidget(sgRequests, 1);
    PageControl1->addTab(tsRequests, QStringLiteral("الطلبات"));
    PageControl1->setTabVisible(PageControl1->indexOf(tsRequests), false);

    layOutModuleWindow(this, top, PageControl1);

    // The lambdas drop the signal's arguments, such as the checked state. With this window as
    // context, the connections end when it is destroyed.
    connect(sbAccounting, &QToolButton::clicked, this, [this] { sbAccountingClick(); });
    connect(sbSettings, &QToolButton::clicked, this, [this] { sbSettingsClick(); });
    connect(sbRequests, &QToolButton::clicked, this, [this] { sbRequestsClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(sbAccountsTree, &QToolButton::clicked, this, [this] { sbAccountsTreeClick(); });
    connect(sbAddEntry, &QToolButton::clicked, this, [this] { sbAddEntryClick(); });
    connect(sbMultiEntry, &QToolButton::clicked, this, [this] { sbMultiEntryClick(); });
    connect(sbVertical, &QToolButton::clicked, this, [this] { sbVerticalClick(); });
    connect(sbBalance, &QToolButton::clicked, this, [this] { sbBalanceClick(); });
    connect(sbGeneralReport, &QToolButton::clicked, this, [this] { sbGeneralReportClick(); });
    connect(sbEntryButtons, &QToolButton::clicked, this, [this] { sbEntryButtonsClick(); });
    connect(sbReports, &QToolButton::clicked, this, [this] { sbReportsClick(); });
    connect(bbEditEntryForms, &QPushButton::clicked, this, [this] { bbEditEntryFormsClick(); });
    connect(bbReportsManage, &QPushButton::clicked, this, [this] { bbReportsManageClick(); });
    connect(bbEditAccounts, &QPushButton::clicked, this, [this] { bbEditAccountsClick(); });
    connect(bbEditGroups, &QPushButton::clicked, this, [this] { bbEditGroupsClick(); });
    connect(bbCloseAccounts, &QPushButton::clicked, this, [this] { bbCloseAccountsClick(); });
    connect(bbTransferAccounts, &QPushButton::clicked, this, [this] { bbTransferAccountsClick(); });
    connect(bbSetTransNum, &QPushButton::clicked, this, [this] { bbSetTransNumClick(); });
    connect(bbSearchRequests, &QPushButton::clicked, this, [this] { bbSearchRequestsClick(); });
    // activated comes only from a choice by the user, also when the same entry is picked again;
    // setting the index in code does not start a search.
    connect(cbRequestState, &QComboBox::activated, this, [this] { cbRequestStateChange(); });
    connect(bbApplyRequest, &QPushButton::clicked, this, [this] { bbApplyRequestClick(); });
    connect(sgRequests, &QTableWidget::cellDoubleClicked, this, [this] { sgRequestsDblClick(); });
}

void TfmAccountingMod::buildImages()
{
    // The positions must match the img indexes that BuildTemplateButtons and BuildReportButtons
    // pass on, as barButton looks the icons up by number.
    ImageList1 = {
        sheetIcon(QColor(30, 130, 70), false),   // template of the double-entry dialog
        stackIcon(QColor(40, 90, 170)),          // template of another editor
        sheetIcon(QColor(170, 90, 30), false),   // detailed report
        sheetIcon(QColor(120, 60, 160), true),   // any other report
    };
}

void TfmAccountingMod::FormCreate()
{
    // Fresh data for the new window.
    dmData->Commit();

    // Comes before the report bar, because it builds the group buttons and with them sets
    // CurrentGroupID, which the report query needs.
    ApplySettings();
    if (sbReports->isChecked())
        BuildReportButtons();
    LayoutReportBar();

    PageControl1->setCurrentWidget(tsAccounting);
    PageControl2->setCurrentWidget(tsTrans);

    // Kept only if there are requests. Otherwise it is deleted below, and the null pointer makes
    // bbSearchRequestsClick return early.
    Requests = new TRequest(dmData->IBConnection1, dmData->SQLTransaction1);
    if (Requests->HasRequests()) {
        sbRequests->show();
        PageControl1->setTabVisible(PageControl1->indexOf(tsRequests), true);
        TRequests pending;
        // Pending requests take precedence over the accounting page chosen above: the window opens
        // on their page with the list already loaded.
        if (Requests->GetPendingRequests(pending) && !pending.isEmpty()) {
            PageControl1->setCurrentWidget(tsRequests);
            sbRequests->setChecked(true);
            bbSearchRequestsClick();
        }
    } else {
        delete Requests;
        Requests = nullptr;
    }

    // The journal, on its newest page.
    fmTransactions = new TfmTransactions(paTrans);
    // The layout of paTrans makes the journal fill the upper part of the splitter.
    paTrans->layout()->addWidget(fmTransactions);
    fmTransactions->show();
    fmTransactions->LoadPage(-1);

    PageControl1->tabBar()->hide();

    QJsonObject details;
    details.insert(QStringLiteral("CurrentEntryID"), dmData->GetCurrentEntryID());
    RecordActivity(QStringLiteral("accounting"), details, false);
}

// Can be called again when settings or rights change: each step either rebuilds its controls or
// clears them.
void TfmAccountingMod::ApplySettings()
{
    bbSetTransNum->setText(QStringLiteral("ضبط ") + (fmMain ? fmMain->NumName : QString()));

    applyRights();

    // Without a main window or security object the user counts as having no rights, so the bars
    // are emptied.
    const TSecurityClass* s = fmMain ? fmMain->Security : nullptr;
    if (s && s->CanEditAccounts()) {
        BuildGroupButtons();
        if (sbEntryButtons->isChecked())
            BuildTemplateButtons();
        // Needed after building, as the buttons are not yet in their final places: a second
        // template row moves from 120 up to 100, and the group buttons move in from the right
        // edge.
        LayoutEntryBar();
    } else {
        ClearGroupButtons();
        ClearTemplateButtons();
    }
}

// Sets every control from the rights of the moment, so it can run again after a change. Rights
// that cannot be read count as denied.
void TfmAccountingMod::applyRights()
{
    const TSecurityClass* s = fmMain ? fmMain->Security : nullptr;
    const bool accAdm = s && s->IsAccAdm();
    const bool canEdit = s && s->CanEditAccounts();
    // Posting needs both rights; the entry buttons and the whole bar panel depend on it.
    const bool canPost = s && s->CanUseAcc() && canEdit;

    PageControl1->setTabVisible(PageControl1->indexOf(tsManage), accAdm);
    // Disabling the page disables every button on it, whatever its own rule below says.
    tsManage->setEnabled(accAdm);
    // The last argument tells whether the shared window exists; the click handlers test the same
    // pointer before using it.
    applyRule(bbEditAccounts, accAdm && canEdit, accAdm && canEdit, fmEditAccounts != nullptr);
    applyRule(bbEditEntryForms, accAdm && canEdit, accAdm && canEdit, fmEditEntryForms != nullptr);
    applyRule(bbReportsManage, accAdm, accAdm, fmEditReports != nullptr);
    applyRule(bbEditGroups, true, true, fmEditGroups != nullptr);
    // Closing, carrying forward and setting the voucher number change the
    // ledger: they need the right to post as well.
    applyRule(bbCloseAccounts, true, canEdit, true);
    // True as the last argument, because this window is created on each click and there is no
    // shared pointer to test.
    applyRule(bbTransferAccounts, true, canEdit, true);
    applyRule(bbSetTransNum, true, canEdit, true);

    applyRule(sbAddEntry, canPost, canPost, fmAddTrans != nullptr);
    applyRule(sbMultiEntry, canPost, canPost, fmMultiEntry != nullptr);
    applyRule(sbVertical, canPost, canPost, true);
    // Hides the group, template and report buttons together, as they are all children of this
    // panel.
    paEntry->setVisible(canPost);

    applyRule(sbAccountsTree, true, true, fmAccountsTree != nullptr);
    applyRule(sbBalance, true, true, fmSelAccounts != nullptr);
    applyRule(sbGeneralReport, true, true, fmSelectGeneralReport != nullptr);
    sbAccounting->setVisible(true);
    sbSettings->setVisible(true);

    // Applying a request posts an entry.
    bbApplyRequest->setEnabled(canEdit);
}

// ---- Bars ----

int TfmAccountingMod::tagOf(const QObject* Button)
{
    // The tag is the id of the group, template or report behind the button. A null button or one
    // without the property gives 0.
    return Button ? Button->property("Tag").toInt() : 0;
}

// Makes a button without a useful position; the caller moves it. An Image outside the list, such
// as the -1 of the group buttons, gives a button with text only.
QToolButton* TfmAccountingMod::barButton(const QString& Caption, int Tag, int Image, int Width, int Height)
{
    auto* b = new QToolButton(paEntry);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(Caption);
    b->setProperty("Tag", Tag);
    b->setFixedSize(Width, Height);
    if (Image >= 0 && Image < ImageList1.size()) {
        b->setIcon(ImageList1.at(Image));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    b->show();
    return b;
}

// The buttons are deleted at once, not when control returns to the event loop, so this must not
// run from the click of one of them. Clearing the list afterwards leaves no dangling pointers for
// the layout methods.
void TfmAccountingMod::ClearTemplateButtons()
{
    qDeleteAll(TemplateButtons);
    TemplateButtons.clear();
}

void TfmAccountingMod::ClearReportButtons()
{
    qDeleteAll(ReportButtons);
    ReportButtons.clear();
}

void TfmAccountingMod::ClearGroupButtons()
{
    qDeleteAll(GroupButtons);
    GroupButtons.clear();
}

void TfmAccountingMod::BuildGroupButtons()
{
    TGroup group(dmData->IBConnection1, dmData->SQLTransaction1);
    QList<int> ids;
    group.GetUserGroupIDs(fmMain ? fmMain->UserID : 0, ids);
    ClearGroupButtons();
    // Stays -1 if the user belongs to no group.
    CurrentGroupID = -1;
    int top = FirstRowTop;
    for (int id : std::as_const(ids)) {
        // The first group becomes the current one, so every rebuild gives up the group chosen
        // before.
        if (GroupButtons.isEmpty())
            CurrentGroupID = id;
        TGroupInfo info;
        group.GetGroup(id, info);
        QToolButton* b = barButton(info.GroupName, id, -1, 150, 50);
        // Only a provisional place at the right edge, most of it outside the panel; LayoutEntryBar
        // has to follow and sets the final x, while the y given here is kept.
        b->move(paEntry->width() - 10, top);
        connect(b, &QToolButton::clicked, this, [this, b] { GroupButtonClick(b); });
        GroupButtons.append(b);
        top += GroupStep;
    }
}

// Shared by both bars: runs Sql for the current group and makes one button per record. Sql must
// have a GroupID parameter and return Title, IDField and TypeField. The new buttons are added to
// Buttons, so the caller clears the list first.
void TfmAccountingMod::fillBar(QList<QToolButton*>& Buttons, const QString& Sql, const QString& IDField,
                               const QString& TypeField, int FirstTypeImage, int OtherImage, int Step,
                               int RowStep, void (TfmAccountingMod::*Click)(QObject*),
                               bool (*Runnable)(int Type))
{
    FbQuery* q = dmData->sqGeneral;
    // sqGeneral belongs to dmData and may hold an earlier statement and its parameters, so it is
    // reset before use and closed afterwards. Nothing in the loop may run another statement on it.
    q->close();
    q->clearParams();
    q->setSql(Sql);
    q->setParam(QStringLiteral("GroupID"), CurrentGroupID);
    q->open();
    BarRows rows(paEntry->width(), Step, RowStep);
    for (q->first(); !q->eof(); q->next()) {
        const int type = q->field(TypeField).asInteger();
        QToolButton* b = barButton(q->field(QStringLiteral("Title")).asString(), q->field(IDField).asInteger(),
                                   type == 1 ? FirstTypeImage : OtherImage, 200, 40);
        rows.place(b);
        // A type that cannot be run still gets its button, but a disabled one.
        b->setEnabled(Runnable(type));
        // The button and the handler are captured by value, since the parameters are gone by the
        // time of the click; the connection ends when the button is deleted.
        connect(b, &QToolButton::clicked, this, [this, b, Click] { (this->*Click)(b); });
        Buttons.append(b);
    }
    q->close();
}

void TfmAccountingMod::BuildTemplateButtons()
{
    // Without this, fillBar would add a second set of buttons over the first.
    ClearTemplateButtons();
    fillBar(TemplateButtons,
            QStringLiteral("select FormID, Title, EntryType from EntryForms "
                           "where GroupID = :GroupID order by FormID"),
            QStringLiteral("FormID"), QStringLiteral("EntryType"), imgEntryForm, imgOtherEntryForm, TemplateStep,
            TemplateBuildRowStep, &TfmAccountingMod::TemplateButtonClick, [](int EntryType) {
                // 1 double-entry, 2 multi-line, 3 vertical editor.
                return EntryType >= 1 && EntryType <= 3;
            });
}

void TfmAccountingMod::BuildReportButtons()
{
    ClearReportButtons();
    // The stored number is turned into a report type before the check. The rows already use the
    // final distance, so these buttons need no second layout as the templates do.
    fillBar(ReportButtons,
            QStringLiteral("select ReportID, Title, ReportType from Reports "
                           "where GroupID = :GroupID order by ReportID"),
            QStringLiteral("ReportID"), QStringLiteral("ReportType"), imgDetailedReport, imgOtherReport, ReportStep,
            LayoutRowStep, &TfmAccountingMod::ReportButtonClick,
            [](int StoredType) { return CanRunReportType(TdmData::IntToReportType(StoredType)); });
}

// Places the templates afresh and marks the current group with a larger, bold font. It reads
// CurrentGroupID, so it must run after that has changed.
void TfmAccountingMod::LayoutEntryBar()
{
    BarRows rows(paEntry->width(), TemplateStep, LayoutRowStep);
    for (QToolButton* b : std::as_const(TemplateButtons))
        rows.place(b);
    for (QToolButton* b : std::as_const(GroupButtons)) {
        QFont f = b->font();
        const bool current = tagOf(b) == CurrentGroupID;
        f.setBold(current);
        f.setPointSize(current ? 12 : 10);
        b->setFont(f);
        // The group buttons are 150 wide, so this leaves 5 pixels at the right edge and stays
        // within the margin that BarRows keeps free.
        b->move(b->parentWidget()->width() - 155, b->y());
    }
}

void TfmAccountingMod::LayoutReportBar()
{
    BarRows rows(paEntry->width(), ReportStep, LayoutRowStep);
    for (QToolButton* b : std::as_const(ReportButtons))
        rows.place(b);
}

void TfmAccountingMod::placeBarToggles()
{
    const int w = paEntry->width();
    // With a panel width of 800 this toggle covers 660 to 790 and the reports toggle 524 to 654, 6
    // pixels apart.
    sbEntryButtons->setGeometry(w - 10 - 130, 8, 130, 32);
    sbReports->setGeometry(w - 10 - 130 - 6 - 130, 8, 130, 32);
}

void TfmAccountingMod::rebuildBars()
{
    // Comes first because it sets CurrentGroupID, by which the two other bars are read.
    BuildGroupButtons();
    refillBars();
}

void TfmAccountingMod::refillBars()
{
    // Only a bar whose toggle is down is read again. Both layouts run in any case, as an empty
    // list gives them nothing to do.
    if (sbEntryButtons->isChecked())
        BuildTemplateButtons();
    if (sbReports->isChecked())
        BuildReportButtons();
    LayoutEntryBar();
    LayoutReportBar();
}

void TfmAccountingMod::sbEntryButtonsClick()
{
    // The two toggles may both be up, never both down.
    if (sbEntryButtons->isChecked())
        sbReports->setChecked(false);
    // Both bars use the same area of the panel, so one is emptied before the other is filled.
    ClearReportButtons();
    BuildTemplateButtons();
}

void TfmAccountingMod::sbReportsClick()
{
    // By the time of the click signal the button has already changed its state. setChecked does
    // not emit clicked, so the other toggle's handler does not run.
    if (sbReports->isChecked())
        sbEntryButtons->setChecked(false);
    ClearTemplateButtons();
    BuildReportButtons();
}

void TfmAccountingMod::GroupButtonClick(QObject* Sender)
{
    CurrentGroupID = tagOf(Sender);
    // Refills the templates and reports but keeps the group buttons: the sender is one of them and
    // must survive its own click.
    refillBars();
}

void TfmAccountingMod::TemplateButtonClick(QObject* Sender)
{
    QString title, defaultDetail;
    int creditAccID = 0, debitAccID = 0, entryType = 0;
    // The template is read again at each click, so changes made since the bar was built take
    // effect, the entry type included.
    if (!dmData->GetEntryForm(tagOf(Sender), title, defaultDetail, creditAccID, debitAccID, entryType))
        return;   // the template is gone

    int result = QDialog::Rejected;
    switch (entryType) {
    case 1:
        if (!fmEntryForm)
            return;
        fmEntryForm->LoadTemplateAccounts(creditAccID, debitAccID);
        fmEntryForm->setWindowTitle(title);
        fmEntryForm->edDetails->setText(defaultDetail);
        fmEntryForm->Setup(title, creditAccID, debitAccID);
        result = fmEntryForm->exec();
        break;
    case 2:
        if (!fmMultiEntry)
            return;
        // This dialog is shared with sbMultiEntryClick and keeps its state between runs, so both
        // check boxes are cleared each time.
        fmMultiEntry->cxAllCredit->setChecked(false);
        fmMultiEntry->cxAllDebit->setChecked(false);
        fmMultiEntry->Setup(QStringLiteral(" قيد متعدد: ") + title, creditAccID, debitAccID, false, false);
        result = fmMultiEntry->exec();
        break;
    case 3:
        // Unlike the two shared dialogs, this editor is created anew for every run, with this
        // window as its parent.
        fmVerticalEntry = new TfmVerticalEntry(this);
        fmVerticalEntry->Setup(false, creditAccID, debitAccID);
        result = fmVerticalEntry->exec();
        break;
    default:
        return;
    }
    // Only an accepted dialog reloads the journal; a cancelled one leaves the page the user was
    // on.
    if (result == QDialog::Accepted)
        refreshJournal();
}

// Takes a comma-separated list and returns the ids the user may not see: for "12, 15,18" with 12
// and 18 visible the result is {15}. Empty parts are skipped, and spaces around an id do no harm.
QSet<int> TfmAccountingMod::hiddenAmong(const QString& IDs)
{
    QList<int> ids;
    for (const QString& id : IDs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(id.trimmed().toInt());
    // One call checks all the ids together.
    const QSet<int> visible = AccountsOperation::VisibleAmong(ids);
    QSet<int> hidden;
    for (int id : std::as_const(ids))
        if (!visible.contains(id))
            hidden.insert(id);
    return hidden;
}

void TfmAccountingMod::ReportButtonClick(QObject* Sender)
{
    dmData->Commit();
    // The date dialog is shared, so it is prepared before each report.
    if (fmDateDialog)
        fmDateDialog->Prepare(false);

    TReportProperties props;
    QString accountIDs, branchIDs;
    if (!dmData->GetReport(tagOf(Sender), props, accountIDs, branchIDs))
        return;   // no template, or a template without accounts
    // A template of the user's group may name accounts that the user may not
    // see: they are left out of the run.
    const QSet<int> hidden = hiddenAmong(accountIDs + QLatin1Char(',') + branchIDs);
    // Keeps the order of the ids and writes them without spaces: with 15 hidden, "12, 15,18"
    // becomes "12,18".
    const auto visibleOnly = [&hidden](const QString& IDs) {
        QStringList kept;
        for (const QString& id : IDs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!hidden.contains(id.trimmed().toInt()))
                kept << id.trimmed();
        }
        return kept.join(QLatin1Char(','));
    };
    accountIDs = visibleOnly(accountIDs);
    branchIDs = visibleOnly(branchIDs);
    // Every account of the template is hidden from this user, so nothing is run.
    if (accountIDs.isEmpty() && branchIDs.isEmpty())
        return;
    // The dates are asked for only if the template wants them, and cancelling the dialog cancels
    // the report. Otherwise the dates in props stay as they were read.
    if (props.IncludeDate) {
        if (!fmDateDialog || fmDateDialog->exec() != QDialog::Accepted)
            return;
        props.FromDate = fmDateDialog->deFromDate->GetDate().date();
        props.ToDate = fmDateDialog->deToDate->GetDate().date();
    }
    // A template always lists its accounts.
    props.SelectAccounts = false;
    props.AllAccounts = false;
    RunReport(accountIDs, branchIDs, QString(), props);
}

// ---- Layout ----

void TfmAccountingMod::FormResize()
{
    // Works out the report rows anew for the current width; the templates and groups are handled
    // in paEntryResize.
    LayoutReportBar();
}

void TfmAccountingMod::paEntryResize(int OldWidth)
{
    placeBarToggles();
    // The report buttons keep their distance from the right edge.
    if (OldWidth > 0) {
        // Growing from 800 to 900 moves each button 100 to the right. The rows stay as they are;
        // LayoutReportBar is what breaks them anew.
        const int shift = paEntry->width() - OldWidth;
        for (QToolButton* b : std::as_const(ReportButtons))
            b->move(b->x() + shift, b->y());
    }
    LayoutEntryBar();
}

void TfmAccountingMod::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool TfmAccountingMod::eventFilter(QObject* watched, QEvent* event)
{
    // The panel already has its new size when this event arrives, so the event is needed only for
    // the old width.
    if (watched == paEntry && event->type() == QEvent::Resize) {
        auto* re = static_cast<QResizeEvent*>(event);
        paEntryResize(re->oldSize().width());
    }
    // The event is passed on, so the panel still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// ---- Pages ----

void TfmAccountingMod::sbAccountingClick()
{
    PageControl1->setCurrentWidget(tsAccounting);
}

void TfmAccountingMod::sbSettingsClick()
{
    PageControl1->setCurrentWidget(tsManage);
}

void TfmAccountingMod::sbRequestsClick()
{
    PageControl1->setCurrentWidget(tsRequests);
    // The list is read again on each visit to the page.
    bbSearchRequestsClick();
}

void TfmAccountingMod::SpeedButton1Click()
{
    close();
}

void TfmAccountingMod::closeEvent(QCloseEvent* event)
{
    // The request object and the journal are freed on closing, before the window itself is
    // destroyed.
    FormClose();
    event->accept();
}

void TfmAccountingMod::FormClose()
{
    delete Requests;
    // Set to null because the destructor deletes it again and the search tests it.
    Requests = nullptr;
    delete fmTransactions;
    fmTransactions = nullptr;
}

// ---- Entry buttons ----

void TfmAccountingMod::refreshJournal()
{
    // The journal is missing before FormCreate has made it and after the window has closed.
    if (fmTransactions)
        fmTransactions->bbLastClick(nullptr);
}

void TfmAccountingMod::sbAddEntryClick()
{
    if (!fmAddTrans)
        return;
    // The dialog is shared and would otherwise open with what its last use left behind.
    fmAddTrans->Reset();
    if (fmAddTrans->exec() == QDialog::Accepted)
        refreshJournal();
}

void TfmAccountingMod::sbMultiEntryClick()
{
    if (!fmMultiEntry)
        return;
    fmMultiEntry->cxAllCredit->setChecked(false);
    fmMultiEntry->cxAllDebit->setChecked(false);
    // The -1 values stand where a template passes its credit and debit account, so no account is
    // preset.
    fmMultiEntry->Setup(QStringLiteral(" إدراج قيد متعدد - عام"), -1, -1, false, false);
    if (fmMultiEntry->exec() == QDialog::Accepted)
        refreshJournal();
}

void TfmAccountingMod::sbVerticalClick()
{
    fmVerticalEntry = new TfmVerticalEntry(this);
    // As for the multi-line entry, -1 presets no account on either side.
    fmVerticalEntry->Setup(false, -1, -1);
    if (fmVerticalEntry->exec() == QDialog::Accepted)
        refreshJournal();
}

void TfmAccountingMod::sbAccountsTreeClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QString(), -1, false, true, -1, false);
    // Shown without exec, so the call returns at once; raise brings the tree to the front if it
    // was already open behind other windows.
    fmAccountsTree->show();
    fmAccountsTree->raise();
}

void TfmAccountingMod::sbBalanceClick()
{
    RunTrialBalance(this);
}

void TfmAccountingMod::sbGeneralReportClick()
{
    if (!fmSelectGeneralReport)
        return;
    TReportProperties props;
    // The dialog fills props and keeps the chosen accounts and their caption in its own members,
    // which are read only after it has been confirmed.
    if (fmSelectGeneralReport->Execute(props, true))
        RunReport(fmSelectGeneralReport->AccountIDs, fmSelectGeneralReport->BranchIDs,
                  fmSelectGeneralReport->AccountsCaption, props);
}

// ---- Settings page ----

void TfmAccountingMod::bbEditEntryFormsClick()
{
    if (!fmEditEntryForms)
        return;
    // The buttons carry template ids that may be gone after editing, so they are removed before
    // the dialog and read again once it closes.
    ClearTemplateButtons();
    ClearReportButtons();
    fmEditEntryForms->Open();
    fmEditEntryForms->exec();
    rebuildBars();
}

void TfmAccountingMod::bbReportsManageClick()
{
    if (!fmEditReports)
        return;
    ClearTemplateButtons();
    ClearGroupButtons();
    ClearReportButtons();
    fmEditReports->Open();
    fmEditReports->exec();
    // exec returns only when the dialog closes, so the bars are built from the edited data. The
    // current group goes back to the first one.
    rebuildBars();
}

void TfmAccountingMod::bbEditAccountsClick()
{
    if (!fmEditAccounts)
        return;
    // The bars hold no accounts, so nothing is rebuilt afterwards.
    fmEditAccounts->Open();
    fmEditAccounts->exec();
}

void TfmAccountingMod::bbEditGroupsClick()
{
    if (!fmEditGroups)
        return;
    fmEditGroups->Open();
    fmEditGroups->show();
    fmEditGroups->raise();
}

void TfmAccountingMod::openClosingWindow(int Mode)
{
    // Closing and carrying forward share this window class: Mode is 0 from bbCloseAccountsClick
    // and 1 from bbTransferAccountsClick.
    auto* window = new TfmCloseAccounts();
    // Setup must succeed before the window is shown; otherwise it is deleted here, as nothing else
    // holds it.
    if (!window->Setup(this, Mode)) {
        delete window;   // no group to post in: warned, nothing opens
        return;
    }
    window->show();
    window->raise();
}

void TfmAccountingMod::bbCloseAccountsClick()
{
    openClosingWindow(0);
}

void TfmAccountingMod::bbTransferAccountsClick()
{
    openClosingWindow(1);
}

void TfmAccountingMod::bbSetTransNumClick()
{
    auto* window = new TfmSetTransNum();
    // Called before show, so the window opens with its contents in place.
    window->ShowCurrent();
    window->show();
    window->raise();
}

// ---- Requests page ----

void TfmAccountingMod::bbSearchRequestsClick()
{
    // Ends the running transaction first, so that the list shows what others have stored since.
    dmData->Commit();
    if (!Requests)
        return;
    TRequests list;
    const bool ok = cbRequestState->currentIndex() == 1 ? Requests->GetExecutedRequests(list)
                                                        : Requests->GetPendingRequests(list);
    if (!ok)
        return;   // the grid keeps what it showed
    sgRequests->clearContents();
    // The row count is set before the cells, as an item can only be placed in an existing row.
    sgRequests->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const TRequestInfo& info = list.at(r);
        // In the order of the header labels set in buildWindow. The id is written as plain digits,
        // so that bbApplyRequestClick can turn it back into a number.
        const QString cells[6] = {
            QString::number(info.RequestID), info.Title, FormatAmount(info.TransValue).trimmed(),
            FormatDateAndTime(info.RequestTime), info.Login, info.StateName,
        };
        for (int c = 0; c < 6; ++c)
            sgRequests->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The request's time is read whole.
    const int width = sgRequests->columnWidth(3);
    sgRequests->resizeColumnToContents(3);
    // The column only grows: at a width of 100, contents of 130 widen it to 130, while contents of
    // 80 leave it at 100.
    sgRequests->setColumnWidth(3, qMax(width, sgRequests->columnWidth(3)));
}

void TfmAccountingMod::cbRequestStateChange()
{
    bbSearchRequestsClick();
}

void TfmAccountingMod::bbApplyRequestClick()
{
    const int row = sgRequests->currentRow();
    // There is no current row in an empty grid or before a row is chosen.
    if (row < 0 || !sgRequests->item(row, 0))
        return;
    // A double-click on the grid also ends up here, and the grid stays usable when the button is
    // disabled, so the right is tested again.
    if (!bbApplyRequest->isEnabled())
        return;
    const int requestID = sgRequests->item(row, 0)->text().toInt();
    fmApplyRequest = new TfmApplyRequest();
    fmApplyRequest->ShowRequest(requestID);   // returns once the dialog is closed and freed
    // Reads the list again, so that a change of the request's state shows at once.
    bbSearchRequestsClick();
}

void TfmAccountingMod::sgRequestsDblClick()
{
    bbApplyRequestClick();
}
