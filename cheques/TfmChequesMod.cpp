/*
 * Runs the cheques window: a filtered list with the operations on the selected cheque, and a
 * settings page for the module's administrators. SearchCheques turns the filters into a stored
 * statement with its order and parameters, FetchRows reads pages of it into the grid, and OpenList
 * runs it again for the rows listed. The writing handlers test the user's right again, take the
 * cheque's number from the grid's hidden column and leave the work to ChequeOperations. While
 * quiet is set, filter changes made by the code start no search. Cheque lives from FormCreate to
 * FormClose, and a null one tells late events that there is nothing to work with.
 */
#include "TfmChequesMod.h"

#include "AmountWidth.h"
#include "ModulePageBar.h"
#include "ModuleWindow.h"
#include "PlainLabel.h"

#include "ApplicationTitle.h"
#include "ChequeOperations.h"
#include "CoveringPanel.h"
#include "FbQuery.h"
#include "Formatting.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TfmAccountsTree.h"
#include "DocumentPicker.h"
#include "TfmBankBalances.h"
#include "TfmChequeHistoryReport.h"
#include "TfmChequesReport.h"
#include "TfmEditBanks.h"
#include "TfmInsertCheque.h"
#include "TfmMultiCheques.h"
#include "TfmNewDocument.h"
#include "TfmMain.h"
#include "TfmTransactions.h"
#include "UsageReport.h"
#include "PickerKey.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

const QString TfmChequesMod::MissingAccountsText = QStringLiteral(
    "لابد من تحديد حساب الشيكات تحت التحصيل، والشيكات الصادرة في إعدادات الوحدة المحاسبية");
const QString TfmChequesMod::SchemaMessageText =
    QStringLiteral("الرجاء الدخول بواسطة المستخدم sysdba لإجراء إضافة في هيكل البيانات");

namespace {

const QString ModuleKey = QStringLiteral("cheques");
const QString DocumentAddedText = QStringLiteral("تمت إضافة الوثيقة");
const QString DocumentAddErrorTitle = QStringLiteral("حدث خطأ");
const QString DocumentLinkErrorTitle = QStringLiteral("حدثت مشكلة في الربط بالوثيقة");

// The cheque's own columns, its credit account's name and its state's name,
// after "select [first n] ": only cheques of the viewer's groups (:UserID);
// a cheque without a group, bank or state row never is. Which accounts may
// be seen, and who sees a cheque whose account is gone, is the caller's
// condition on c.CreditAccID and c.DebitAccID. The cheques drive the
// statement (the joins are left joins, the rows required in the where
// clause), so that the newest cheques are read first through their
// descending index and reading stops at the last row wanted.
const QString ListColumns = QStringLiteral(
    "c.ChequeID, c.ChequeNum, c.BankID, c.AccountNo, ca.AccountName as CreditAccount, "
    "c.BankName, c.EntryDate, c.ChequeDate, c.ChequeValue, c.Title, c.StateID, c.UpdatedTime, "
    "c.Details, s.StateName, c.UserName, c.CreditAccID, c.DebitAccID, c.Direction "
    "from Cheques c "
    "left join Banks b on b.BankID = c.BankID "
    "left join Accounts ca on ca.AccountID = c.CreditAccID "
    "left join ChequeStates s on s.StateID = c.StateID "
    "where b.BankID is not null and s.StateID is not null "
    "and c.GroupID in (select GroupID from UserGroups where UserID = :UserID) ");

// Newest first. A sort of the rows found, where an index finds them (a
// client's cheques, a number), instead of walking every cheque newest first.
const QString NewestFirst = QStringLiteral(" order by c.ChequeID desc");
// Adding 0 turns the sort key into an expression, which the index on ChequeID cannot serve, while
// the resulting order stays the same.
const QString FoundNewestFirst = QStringLiteral(" order by c.ChequeID + 0 desc");

// These numbers are also the positions in cbChequeTypes, where 0 stands for every direction.
QString directionName(int Direction)
{
    switch (Direction) {
    case 1: return QStringLiteral("صادر");
    case 2: return QStringLiteral("وارد");
    case 3: return QStringLiteral("صادر محلي");
    default: return QString();
    }
}

QPushButton* button(QWidget* Parent, const QString& Name, const QString& Text)
{
    auto* b = new QPushButton(Text, Parent);
    b->setObjectName(Name);
    return b;
}

} // namespace

TfmChequesMod::TfmChequesMod(QWidget* parent)
    : QWidget(parent)
{
    // FormCreate works on the widgets that buildWindow makes, so the two steps cannot change
    // places.
    startModuleWindow(this, [this] { buildWindow(); }, [this] { FormCreate(); }, &TfmMain::AppException);
}

TfmChequesMod::~TfmChequesMod()
{
    // FormClose may have freed both already; it leaves null behind, and deleting null does
    // nothing.
    delete BankBalances;
    BankBalances = nullptr;
    delete Cheque;
    Cheque = nullptr;
}

void TfmChequesMod::buildWindow()
{
    setObjectName(QStringLiteral("fmChequesMod"));
    setWindowTitle(QStringLiteral("إدارة الشيكات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    resize(1000, 640);

    QFrame* top = modulePageBar(this);
    sbMain = modulePageButton(top, QStringLiteral("sbMain"), QStringLiteral("الشيكات"));
    sbSettings = modulePageButton(top, QStringLiteral("sbSettings"), QStringLiteral("اﻹعدادات"));
    sbMain->setChecked(true);
    sbClose = moduleCloseButton(top, QStringLiteral("sbClose"));
    layOutPageBar(top, {sbMain, sbSettings}, sbClose);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    // The cheques page.
    tsCheques = new QWidget;
    tsCheques->setObjectName(QStringLiteral("tsCheques"));
    auto* pageLayout = new QVBoxLayout(tsCheques);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    paTemplates = new QFrame(tsCheques);
    paTemplates->setObjectName(QStringLiteral("paTemplates"));
    // The panel takes the focus by click or Tab, and eventFilter answers that with a fresh read of
    // the list.
    paTemplates->setFocusPolicy(Qt::StrongFocus);
    paTemplates->installEventFilter(this);
    installEventFilter(this);   // keeps a window placed over this one at its size
    pageLayout->addWidget(paTemplates);
    auto* body = new QHBoxLayout(paTemplates);

    // Buttons down the right side.
    auto* side = new QVBoxLayout;
    bbAddOrigCheque = button(paTemplates, QStringLiteral("bbAddOrigCheque"), QStringLiteral("إدراج شيك"));
    bbInsertMultiCheques = button(paTemplates, QStringLiteral("bbInsertMultiCheques"), QStringLiteral("إدراج شيكات"));
    bbChequesReport = button(paTemplates, QStringLiteral("bbChequesReport"), QStringLiteral("تقرير شيكات"));
    bbChequeHistoryReport = button(paTemplates, QStringLiteral("bbChequeHistoryReport"), QStringLiteral("تقرير شيك"));
    bbPayCheque = button(paTemplates, QStringLiteral("bbPayCheque"), QStringLiteral("تم الصرف"));
    bbChequeRD = button(paTemplates, QStringLiteral("bbChequeRD"), QStringLiteral("إرتداد"));
    bbWithdrawCheque = button(paTemplates, QStringLiteral("bbWithdrawCheque"), QStringLiteral("سحب"));
    bbDelayCheque = button(paTemplates, QStringLiteral("bbDelayCheque"), QStringLiteral("تأجيل تاريخ"));
    bbRev = button(paTemplates, QStringLiteral("bbRev"), QStringLiteral("عكس شيك"));
    bbDelete = button(paTemplates, QStringLiteral("bbDelete"), QStringLiteral("حذف"));
    bbChangeDetails = button(paTemplates, QStringLiteral("bbChangeDetails"), QStringLiteral("تعديل التفاصيل"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(bbAddOrigCheque);
    addRow->addWidget(bbInsertMultiCheques);
    side->addLayout(addRow);
    for (QPushButton* b : {bbChequesReport, bbChequeHistoryReport, bbPayCheque, bbChequeRD, bbWithdrawCheque,
                           bbDelayCheque, bbRev, bbDelete, bbChangeDetails})
        side->addWidget(b);
    side->addStretch(1);
    body->addLayout(side);

    auto* main = new QVBoxLayout;
    body->addLayout(main, 1);

    // Filters.
    auto* filters = new QGridLayout;
    cbChequeTypes = new QComboBox(paTemplates);
    cbChequeTypes->setObjectName(QStringLiteral("cbChequeTypes"));
    // An entry's position is the direction number SearchCheques puts into the statement, with 0
    // for no filter, so the entries cannot be reordered or one put in between.
    cbChequeTypes->addItems({QStringLiteral("كل الشيكات"), QStringLiteral("الشيكات الصادرة"),
                             QStringLiteral("الشيكات الواردة"), QStringLiteral("الشيكات الصادرة المحلية")});
    cbChequeState = new QComboBox(paTemplates);
    cbChequeState->setObjectName(QStringLiteral("cbChequeState"));
    // As with the types, the position is used as the StateID itself and 0 means every state.
    cbChequeState->addItems({QStringLiteral("كل الحالات"), QStringLiteral("الشيكات المنتظرة"),
                             QStringLiteral("الشيكات المصروفة"), QStringLiteral("الشيكات المرتدة"),
                             QStringLiteral("الشيكات المسحوبة"), QStringLiteral("شيكات معكوسة")});
    // Chosen before the signals are connected further down, so this opening choice starts no
    // search.
    cbChequeState->setCurrentIndex(ChequeState::Waiting);
    cxClient = new QCheckBox(QStringLiteral("شيكات تابعة لعميل"), paTemplates);
    cxClient->setObjectName(QStringLiteral("cxClient"));
    bbSelectAccount = button(paTemplates, QStringLiteral("bbSelectAccount"), QStringLiteral("..."));
    bbSelectAccount->setToolTip(QStringLiteral("إختيار الحساب"));
    stAccountName = new QLabel(QStringLiteral("اختر حساب"), paTemplates);
    stAccountName->setObjectName(QStringLiteral("stAccountName"));
    stAccountName->setTextFormat(Qt::PlainText);
    bbSelectAccount->hide();
    stAccountName->hide();
    cxOrigBanks = new QCheckBox(QStringLiteral("إختيار بنك"), paTemplates);
    cxOrigBanks->setObjectName(QStringLiteral("cxOrigBanks"));
    cbBanks = new QComboBox(paTemplates);
    cbBanks->setObjectName(QStringLiteral("cbBanks"));
    Label1 = new QLabel(QStringLiteral("بحث"), paTemplates);
    Label1->setObjectName(QStringLiteral("Label1"));
    edSearch = new QLineEdit(paTemplates);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(ChequeColumns::Details);
    bbTodayCheques = button(paTemplates, QStringLiteral("bbTodayCheques"), QStringLiteral("شيكات للصرف اليوم"));
    bbLastCheques = button(paTemplates, QStringLiteral("bbLastCheques"), QStringLiteral("آخر شيكات"));
    bbGetCheques = button(paTemplates, QStringLiteral("bbGetCheques"), QStringLiteral("عرض"));
    bbGetCheques->setDefault(true);
    bbInsertMultiCheques1 = button(paTemplates, QStringLiteral("bbInsertMultiCheques1"), QStringLiteral("أرصدة البنوك"));
    filters->addWidget(cbChequeTypes, 0, 0);
    filters->addWidget(cbChequeState, 0, 1);
    filters->addWidget(cxClient, 0, 2);
    filters->addWidget(bbSelectAccount, 0, 3);
    filters->addWidget(stAccountName, 0, 4);
    filters->addWidget(bbInsertMultiCheques1, 0, 6);
    filters->addWidget(cxOrigBanks, 1, 0);
    filters->addWidget(cbBanks, 1, 1);
    filters->addWidget(Label1, 1, 2);
    filters->addWidget(edSearch, 1, 3);
    filters->addWidget(bbTodayCheques, 1, 4);
    filters->addWidget(bbLastCheques, 1, 5);
    filters->addWidget(bbGetCheques, 1, 6);
    filters->setColumnStretch(5, 1);
    main->addLayout(filters);

    auto* gridRow = new QHBoxLayout;
    sgCheques = new QTableWidget(0, ColumnCount, paTemplates);
    sgCheques->setObjectName(QStringLiteral("sgCheques"));
    sgCheques->setLayoutDirection(Qt::RightToLeft);
    sgCheques->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgCheques->setSelectionMode(QAbstractItemView::SingleSelection);
    sgCheques->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCheques->verticalHeader()->hide();
    sgCheques->setHorizontalHeaderLabels({QStringLiteral("رقم مسلسل"), QStringLiteral("رقم الشيك"),
                                          QStringLiteral("تفاصيل"), QStringLiteral("تاريخ الشيك"),
                                          QStringLiteral("النوع"), QStringLiteral("الحالة"),
                                          QStringLiteral("قيمة الشيك"), QStringLiteral("شيك بإسم"),
                                          QStringLiteral("البنك")});
    // Hidden but filled: selectedChequeID reads the cheque's number back from the text of this
    // column.
    sgCheques->setColumnHidden(ColID, true);
    sgCheques->horizontalHeader()->setSectionResizeMode(ColDetails, QHeaderView::Stretch);
    AmountColumns(sgCheques, {ColValue});
    gridRow->addWidget(sgCheques, 1);

    paDocuments = new QGroupBox(QStringLiteral("الوثائق"), paTemplates);
    paDocuments->setObjectName(QStringLiteral("paDocuments"));
    laAddNewDoc = linkLabel(paDocuments, QStringLiteral("laAddNewDoc"), QStringLiteral("إضافة جديد"));
    Label3 = linkLabel(paDocuments, QStringLiteral("Label3"), QStringLiteral("ربط بوثيقة"));
    laBrowseDocs = linkLabel(paDocuments, QStringLiteral("laBrowseDocs"), QStringLiteral("إستعراض"));
    auto* docs = new QVBoxLayout(paDocuments);
    for (QLabel* l : {laAddNewDoc, Label3, laBrowseDocs}) {
        // A QLabel has no clicked signal, so the mouse events go through eventFilter, which maps
        // each label to its handler.
        l->installEventFilter(this);
        docs->addWidget(l);
    }
    docs->addStretch(1);
    gridRow->addWidget(paDocuments);
    main->addLayout(gridRow, 1);
    PageControl1->addTab(tsCheques, QStringLiteral("الشيكات"));

    // The settings page.
    tsManage = new QWidget;
    tsManage->setObjectName(QStringLiteral("tsManage"));
    auto* manage = new QVBoxLayout(tsManage);
    bbEditBanks = button(tsManage, QStringLiteral("bbEditBanks"), QStringLiteral("البنوك"));
    manage->addWidget(bbEditBanks, 0, Qt::AlignTop | Qt::AlignRight);
    manage->addStretch(1);
    PageControl1->addTab(tsManage, QStringLiteral("إعدادات"));

    layOutModuleWindow(this, top, PageControl1);

    connect(sbMain, &QToolButton::clicked, this, [this] { sbMainClick(); });
    connect(sbSettings, &QToolButton::clicked, this, [this] { sbSettingsClick(); });
    connect(sbClose, &QToolButton::clicked, this, [this] { sbCloseClick(); });
    connect(bbGetCheques, &QPushButton::clicked, this, [this] { bbGetChequesClick(true); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { bbGetChequesClick(true); });
    connect(bbTodayCheques, &QPushButton::clicked, this, [this] { bbTodayChequesClick(); });
    connect(bbLastCheques, &QPushButton::clicked, this, [this] { bbLastChequesClick(); });
    connect(cbChequeTypes, &QComboBox::currentIndexChanged, this, [this] { cbChequeTypesChange(); });
    connect(cbChequeState, &QComboBox::currentIndexChanged, this, [this] { cbChequeTypesChange(); });
    connect(cbBanks, &QComboBox::currentIndexChanged, this, [this] { cbBanksChange(); });
    // clicked comes from the user alone, so edSearchChange can uncheck this box without running
    // the handler. The client box is connected by toggled instead, because its account button and
    // label have to follow changes made by the code as well.
    connect(cxOrigBanks, &QCheckBox::clicked, this, [this] { cxOrigBanksClick(); });
    connect(cxClient, &QCheckBox::toggled, this, [this] { cxClientChange(); });
    connect(bbSelectAccount, &QPushButton::clicked, this, [this] { bbSelectAccountClick(); });
    OpenPickerByKey(cxClient, bbSelectAccount);
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    connect(sgCheques, &QTableWidget::itemSelectionChanged, this, [this] { sgChequesClick(); });
    connect(sgCheques->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { sgChequesScrolled(v); });
    // A taller window can bring every row into view, after which there is no scrolling left to ask
    // for the next page; the change of range is what tells of it.
    connect(sgCheques->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { moreWhileAllShown(); });
    connect(bbAddOrigCheque, &QPushButton::clicked, this, [this] { bbAddOrigChequeClick(); });
    connect(bbPayCheque, &QPushButton::clicked, this, [this] { bbPayChequeClick(); });
    connect(bbChequeRD, &QPushButton::clicked, this, [this] { bbChequeRDClick(); });
    connect(bbWithdrawCheque, &QPushButton::clicked, this, [this] { bbWithdrawChequeClick(); });
    connect(bbDelayCheque, &QPushButton::clicked, this, [this] { bbDelayChequeClick(); });
    connect(bbRev, &QPushButton::clicked, this, [this] { bbRevClick(); });
    connect(bbDelete, &QPushButton::clicked, this, [this] { bbDeleteClick(); });
    connect(bbChangeDetails, &QPushButton::clicked, this, [this] { bbChangeDetailsClick(); });
    connect(bbInsertMultiCheques, &QPushButton::clicked, this, [this] { sertMultiChequesClick(); });
    connect(bbChequesReport, &QPushButton::clicked, this, [this] { bbChequesReportClick(); });
    connect(bbChequeHistoryReport, &QPushButton::clicked, this, [this] { bbChequeHistoryReportClick(); });
    connect(sgCheques, &QTableWidget::cellDoubleClicked, this, [this] { bbChequeHistoryReportClick(); });
    connect(bbEditBanks, &QPushButton::clicked, this, [this] { bbEditBanksClick(); });
    connect(bbInsertMultiCheques1, &QPushButton::clicked, this, [this] { bbInsertMultiCheques1Click(); });
}

bool TfmChequesMod::mayWrite() const
{
    return fmMain && fmMain->Security && fmMain->Security->CanUseChq();
}

void TfmChequesMod::FormCreate()
{
    const bool admin = fmMain && fmMain->Security && fmMain->Security->IsChqAdm();
    PageControl1->setTabVisible(PageControl1->indexOf(tsManage), admin);
    // Disabled as well as hidden: sbSettingsClick looks at the enabled state before it changes the
    // page.
    tsManage->setEnabled(admin);
    sbSettings->setVisible(admin);

    // Until this is set, showEvent and the focus case in eventFilter read nothing.
    Cheque = new TCheque(dmData->IBConnection1, dmData->SQLTransaction1);

    const bool write = mayWrite();
    for (QWidget* w : {static_cast<QWidget*>(bbAddOrigCheque), static_cast<QWidget*>(bbPayCheque),
                       static_cast<QWidget*>(bbWithdrawCheque), static_cast<QWidget*>(bbDelayCheque),
                       static_cast<QWidget*>(bbChequeRD), static_cast<QWidget*>(bbRev),
                       static_cast<QWidget*>(bbChangeDetails)}) {
        w->setVisible(write);
        w->setEnabled(write);
    }
    bbDelete->setVisible(write);
    bbDelete->setEnabled(false);   // until a cheque that may be deleted is chosen
    bbInsertMultiCheques->setVisible(write);
    bbInsertMultiCheques->setEnabled(write);
    // Documents: reading them is the documents module's right; linking one
    // writes to the cheque, and adding one also archives a file.
    const TSecurityClass* security = fmMain ? fmMain->Security : nullptr;
    const bool readDocs = security && security->CanReadDoc();
    laBrowseDocs->setEnabled(readDocs);
    Label3->setVisible(write);
    Label3->setEnabled(write && readDocs);
    laAddNewDoc->setVisible(write);
    // security is not tested again here: readDocs is true only when it exists, and the evaluation
    // stops at the first false.
    laAddNewDoc->setEnabled(write && readDocs && security->CanUseDoc());

    // Adding entries to an empty combo box selects the first one, and the -1 below changes that
    // again; quiet keeps cbBanksChange from acting on either.
    quiet = true;
    // Only the banks the user's groups may see.
    QStringList names;
    // The names and BankIDs are used side by side: the bank at position 2 of the combo box is
    // BankIDs.at(2). Sorting or filtering one without the other would make the filter pick a wrong
    // bank.
    dmData->FillBanksList(names, BankIDs);
    cbBanks->addItems(names);
    cbBanks->setCurrentIndex(-1);
    quiet = false;

    // The list is read when the window is shown.
    PageControl1->setCurrentWidget(tsCheques);
    PageControl1->tabBar()->hide();

    // Asked at each creation of the window. The messages are opened at once only when AddMessage
    // returns True.
    if (!dmData->FieldExists(QStringLiteral("LocalAccountID"), QStringLiteral("Banks"))) {
        if (dmData->AddMessage(SchemaMessageText) && fmMain)
            fmMain->laMessagesClick();
    }
    RecordActivity(ModuleKey, QJsonObject(), false);
}

void TfmChequesMod::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The list is read on each showing, so a window that was hidden does not come back with old
    // rows. After FormClose there is no Cheque and the read is skipped.
    if (Cheque)
        bbGetChequesClick(false);
}

void TfmChequesMod::closeEvent(QCloseEvent* Event)
{
    // The working objects are freed on closing, not only with the window, so the handlers that may
    // still run afterwards have to find null.
    FormClose();
    Event->accept();
}

void TfmChequesMod::FormClose()
{
    delete BankBalances;
    BankBalances = nullptr;
    if (fmTransactions)
        fmTransactions->bbLastClick(nullptr);
    delete Cheque;
    Cheque = nullptr;
}

// Three kinds of event meet here: focus on the panel, a new size of the window and mouse events on
// the document labels. None of them is swallowed by these cases; the event goes on to the base
// class.
bool TfmChequesMod::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == paTemplates && Event->type() == QEvent::FocusIn && Cheque)
        bbGetChequesClick(false);
    // The multi-cheque panel lies over the window without belonging to its layout, so its size
    // follows only through this. The search is limited to direct children, which is where
    // sertMultiChequesClick puts it.
    if (Watched == this && Event->type() == QEvent::Resize)
        if (auto* multi = findChild<TfmMultiCheques*>(QString(), Qt::FindDirectChildrenOnly))
            multi->setGeometry(rect());
    runLinkClick(this, Watched, Event,
                 {{laAddNewDoc, &TfmChequesMod::laAddNewDocClick}, {Label3, &TfmChequesMod::Label3Click},
                  {laBrowseDocs, &TfmChequesMod::laBrowseDocsClick}});
    return QWidget::eventFilter(Watched, Event);
}

void TfmChequesMod::sbMainClick()
{
    PageControl1->setCurrentWidget(tsCheques);
}

void TfmChequesMod::sbSettingsClick()
{
    if (tsManage->isEnabled())
        PageControl1->setCurrentWidget(tsManage);
}

void TfmChequesMod::sbCloseClick()
{
    close();
}

// ---------------------------------------------------------------- the list

void TfmChequesMod::SearchCheques()
{
    // Three kinds of search exclude each other, in this order: the cheques of a client, a search
    // text, and last the state, type and bank filters. The handlers therefore clear the stronger
    // filters when a weaker one is chosen, or the user's choice would have no effect.
    if (!Cheque)
        return;
    dmData->Commit();

    const int userID = fmMain ? fmMain->UserID : 0;
    // The pieces are joined as plain text. Some conditions end without a space, so the orders and
    // the page condition in FetchRows each begin with one; a new condition has to fit in the same
    // way.
    QString sql = ListColumns;
    // A cheque on an account the user may not see is left out (its own two
    // and its bank's, which its operations post to), decided for each
    // cheque by the engine; one whose account no longer exists (an
    // older release's data: such an account may have been private) is
    // listed to the administrator only.
    bool seesGone = false;
    {
        // The braces end this query before the list itself is read.
        FbQuery rights(dmData->IBConnection1, dmData->SQLTransaction1);
        seesGone = TAccount::SeesGoneAccounts(userID, &rights);
    }
    QList<QPair<QString, QVariant>> params{{QStringLiteral("UserID"), userID},
                                           {QStringLiteral("SeesGone"), seesGone ? 1 : 0}};
    sql += QStringLiteral("and ") + TCheque::VisibleChequeSql() + QStringLiteral(" ");
    QString order = NewestFirst;
    // Only a search by text is read on page after page; the client list and the filtered list stop
    // at the first ListLimit rows.
    ListPaged = false;
    const QString text = edSearch->text();
    if (cxClient->isChecked()) {
        // One account may stand on either side of a cheque, so both columns are compared with the
        // same parameter.
        sql += QStringLiteral("and (c.DebitAccID = :ClientID or c.CreditAccID = :ClientID)");
        params.append({QStringLiteral("ClientID"), ClientAccountID});
        order = FoundNewestFirst;
    } else if (!text.trimmed().isEmpty()) {
        // Every cheque found, newest first, a page at a time as the grid is
        // scrolled.
        ListPaged = true;
        // Numbers are typed in either kind of digits; an account number is
        // found as it was typed or in Latin digits, as the cheque dialog
        // stores it.
        bool whole = false;
        // toInt fails for a number that does not fit an int, and whole records that. It also
        // accepts a leading sign, which is why IsDigits is asked as well below.
        const QString digits = ArabicDigitsToLatin(text);
        const int number = digits.toInt(&whole);
        // The casts give the parameters a text type of their own instead of the one the engine
        // would take from the column.
        const QString accountNo = QStringLiteral("(c.AccountNo = cast(:Text as varchar(200)) "
                                                 "or c.AccountNo = cast(:Digits as varchar(200)))");
        // The digits 1234 look for cheque number 1234 or that account number. 12345678901 is all
        // digits but exceeds the int limit of 2147483647, so it goes to the next branch and is
        // compared with account numbers alone. A text with letters is sought in the details.
        if (TfmMain::IsDigits(digits) && whole) {
            sql += QStringLiteral("and (c.ChequeNum = :Num or ") + accountNo + QLatin1Char(')');
            params.append({QStringLiteral("Num"), number});
            params.append({QStringLiteral("Text"), text});
            params.append({QStringLiteral("Digits"), digits});
            order = FoundNewestFirst;
        } else if (TfmMain::IsDigits(digits)) {
            // More digits than a cheque number holds: only an account number.
            sql += QStringLiteral("and ") + accountNo;
            params.append({QStringLiteral("Text"), text});
            params.append({QStringLiteral("Digits"), digits});
            order = FoundNewestFirst;
        } else {
            // position compares the text literally, so a percent sign or underscore is no wildcard
            // as it would be with like. Text inside the details cannot be found by an ordinary
            // index, so the walk from the newest cheque is kept and can stop once a page is full.
            sql += QStringLiteral("and position(cast(:Text as varchar(200)) in c.Details) > 0");
            // The text is passed as typed, spaces included; the trimming above only decides
            // whether there is one.
            params.append({QStringLiteral("Text"), text});
        }
    } else {
        if (cbChequeState->currentIndex() > 0) {
            sql += QStringLiteral("and c.StateID = :StateID ");
            params.append({QStringLiteral("StateID"), cbChequeState->currentIndex()});
            // The cheques of one state, newest first, from their own index.
            order = QStringLiteral(" order by c.StateID desc, c.ChequeID desc");
        }
        if (cbChequeTypes->currentIndex() > 0) {
            sql += QStringLiteral("and c.Direction = :Direction ");
            params.append({QStringLiteral("Direction"), cbChequeTypes->currentIndex()});
        }
        const int bank = cbBanks->currentIndex();
        // While no bank is chosen the index is -1 and the condition is left out, so the checked
        // box alone does not narrow the list.
        if (cxOrigBanks->isChecked() && bank >= 0 && bank < BankIDs.size()) {
            sql += QStringLiteral("and c.BankID = :BankID ");
            params.append({QStringLiteral("BankID"), BankIDs.at(bank)});
        }
    }
    // The statement is kept with its values, so that later pages and OpenList follow the filters
    // as they were at this search, even if the controls have changed since.
    ListSql = sql;
    ListOrder = order;
    ListParams = params;
    // Both marks belong to the previous search. They are reset before the grid is refilled,
    // because the scroll bar's handlers would otherwise take MoreRows as leave to fetch a page
    // beyond the old list.
    OldestListed = 0;
    MoreRows = false;
    FetchRows(false);
}

// Reads one page: the first of a new search, which replaces the grid's rows, or with More the next
// one, which goes under them.
void TfmChequesMod::FetchRows(bool More)
{
    FbQuery q(dmData->IBConnection1, dmData->SQLTransaction1);
    // A page starts from a cheque number and not from a count of rows to skip. With 501 as the
    // oldest cheque shown, the next page asks for numbers below 501, so cheques entered in the
    // meantime neither repeat a row nor push one out. This holds only while paged searches are
    // ordered by falling ChequeID.
    QString sql = QStringLiteral("select first %1 ").arg(ListLimit) + ListSql;
    if (More)
        sql += QStringLiteral(" and c.ChequeID < :Before");
    q.setSql(sql + ListOrder);
    q.setParams(ListParams);
    if (More)
        q.setParam(QStringLiteral("Before"), OldestListed);
    q.open();
    FillGrid(&q, More);
    // A full page of a search may have more behind it.
    MoreRows = ListPaged && q.recordCount() == ListLimit;
    // The rows come newest first, so the last one has the smallest number of the page. An empty
    // page leaves the mark where it was. It occurs when the matches end exactly on a full page:
    // the extra read finds nothing and MoreRows goes off.
    if (q.recordCount() > 0) {
        q.last();
        OldestListed = q.field(QStringLiteral("ChequeID")).asInteger();
    }
    q.close();
    // Once laid out, a grid tall enough to show every row has nothing to
    // scroll: it reads on by itself.
    if (MoreRows)
        QTimer::singleShot(0, this, [this] { moreWhileAllShown(); });
}

void TfmChequesMod::sgChequesScrolled(int Value)
{
    // The last rows come into sight: the next page of the search.
    if (MoreRows && Value >= sgCheques->verticalScrollBar()->maximum())
        FetchRows(true);
}

// Called when the scroll range changes and once after a page that may have more behind it. A
// maximum of 0 means that nothing can be scrolled, so another page is read; this repeats until the
// rows overflow the grid or the search runs out. A grid not on the screen is left alone, as the
// whole result would otherwise be read for nobody.
void TfmChequesMod::moreWhileAllShown()
{
    if (MoreRows && sgCheques->isVisible() && sgCheques->verticalScrollBar()->maximum() == 0)
        FetchRows(true);
}

// Gives another query the rows of the last search, from the stored statement and not from the
// controls. A paged search has no row limit here but ends at the oldest cheque shown, so with
// pages read down to 501 it returns the matches from 501 upwards, including any entered since. The
// other lists repeat their first ListLimit rows.
void TfmChequesMod::OpenList(FbQuery& Query) const
{
    Query.close();
    // The rows listed: a search's pages down to the oldest one shown.
    QString sql = QStringLiteral("select ") + (ListPaged ? QString() : QStringLiteral("first %1 ").arg(ListLimit))
                  + ListSql;
    // An OldestListed of 0 means the search found no row, so there is no lower bound to set. The
    // parameter is bound below under the same condition, since the statement names it only then.
    if (ListPaged && OldestListed > 0)
        sql += QStringLiteral(" and c.ChequeID >= :Oldest");
    Query.setSql(sql + ListOrder);
    Query.setParams(ListParams);
    if (ListPaged && OldestListed > 0)
        Query.setParam(QStringLiteral("Oldest"), OldestListed);
    Query.open();
}

void TfmChequesMod::FillGrid(FbQuery* Query, bool Append)
{
    // Without the blocker, clearing and filling could report selection changes, and
    // UpdateDeleteButton would read a cheque from the database in the middle of the work.
    // bbGetChequesClick brings the button up to date after a new search.
    const QSignalBlocker block(sgCheques);
    if (!Append) {
        sgCheques->clearContents();
        sgCheques->setRowCount(0);
    }
    for (Query->first(); !Query->eof(); Query->next()) {
        // The row is taken from the grid's present count, which lets the same loop start a list or
        // continue one.
        const int row = sgCheques->rowCount();
        sgCheques->insertRow(row);
        const auto put = [&](int Col, const QString& Text) {
            sgCheques->setItem(row, Col, new QTableWidgetItem(Text));
        };
        put(ColID, QString::number(Query->field(QStringLiteral("ChequeID")).asInteger()));
        put(ColNum, QString::number(Query->field(QStringLiteral("ChequeNum")).asInteger()));
        put(ColDetails, Query->field(QStringLiteral("Details")).asString());
        put(ColDate, FormatDate(Query->field(QStringLiteral("ChequeDate")).asDateTime()));
        put(ColDirection, directionName(Query->field(QStringLiteral("Direction")).asInteger()));
        put(ColState, Query->field(QStringLiteral("StateName")).asString());
        put(ColValue, FormatAmount(Query->field(QStringLiteral("ChequeValue")).asDouble()));
        put(ColTitle, Query->field(QStringLiteral("Title")).asString());
        put(ColBank, Query->field(QStringLiteral("BankName")).asString());
    }
}

// Gives 0 when no row is current or its cell is missing; the callers take 0 or less as no cheque.
int TfmChequesMod::selectedChequeID() const
{
    const int row = sgCheques->currentRow();
    if (row < 0 || row >= sgCheques->rowCount() || !sgCheques->item(row, ColID))
        return 0;
    return sgCheques->item(row, ColID)->text().toInt();
}

// The grid holds texts from the last search, so the operations use this to read the cheque itself
// by its number. False covers no selection, a closed window and a cheque that cannot be read; Info
// is to be used only after True.
bool TfmChequesMod::GetSelectedCheque(TChequeInfo& Info)
{
    const int id = selectedChequeID();
    return id > 0 && Cheque && Cheque->GetCheque(id, Info);
}

bool TfmChequesMod::CanDeleteCheque(const TChequeInfo& Info)
{
    if (!mayWrite() || !fmMain)
        return false;
    // An empty refusal means the cheque may be deleted. The time comes from the server, so a wrong
    // clock on this computer does not change the answer.
    return ChequeOperations::DeleteRefusal(Info, fmMain->UserID, dmData->GetServerTime()).isEmpty();
}

void TfmChequesMod::UpdateDeleteButton()
{
    // Without a selection the answer is known, and the database is not asked.
    if (selectedChequeID() <= 0) {
        bbDelete->setEnabled(false);
        return;
    }
    TChequeInfo info;
    bbDelete->setEnabled(GetSelectedCheque(info) && CanDeleteCheque(info));
}

// The common way to read the list again, for the filters as well as after an operation. FromButton
// is true for the display button and the Return key, and only then does the search field take the
// focus; other callers leave the focus where the user has it.
void TfmChequesMod::bbGetChequesClick(bool FromButton)
{
    SearchCheques();
    if (isVisible()) {
        if (FromButton)
            edSearch->setFocus();
        UpdateDeleteButton();
    }
}

void TfmChequesMod::bbTodayChequesClick()
{
    showNewest(ChequeState::Waiting);
}

void TfmChequesMod::bbLastChequesClick()
{
    showNewest(0);
}

// Puts the client, text, type and state filters in place under quiet, so that the changes cause
// one search at the end and not one for each control. The bank filter is left as the user set it.
void TfmChequesMod::showNewest(int StateIndex)
{
    quiet = true;
    cxClient->setChecked(false);
    edSearch->clear();
    cbChequeTypes->setCurrentIndex(0);
    cbChequeState->setCurrentIndex(StateIndex);
    quiet = false;
    bbGetChequesClick(false);
}

// False means the change came from the code and the caller must not search. Otherwise the client
// box and the search text are cleared, because SearchCheques would prefer either of them to the
// state, type or bank the user has just chosen.
bool TfmChequesMod::dropClientAndSearch()
{
    if (quiet)
        return false;
    quiet = true;
    cxClient->setChecked(false);
    edSearch->clear();
    quiet = false;
    return true;
}

void TfmChequesMod::cbChequeTypesChange()
{
    if (dropClientAndSearch())
        bbGetChequesClick(false);
}

void TfmChequesMod::cbBanksChange()
{
    // The client and text are dropped for any bank the user picks, but the list is read only while
    // the bank box is checked, since the choice does not count before that.
    if (dropClientAndSearch() && cxOrigBanks->isChecked())
        bbGetChequesClick(false);
}

void TfmChequesMod::cxOrigBanksClick()
{
    // Clearing the text and the bank would each run a change handler; quiet holds them back in
    // favour of the single search below.
    quiet = true;
    edSearch->clear();
    if (!cxOrigBanks->isChecked())
        cbBanks->setCurrentIndex(-1);
    quiet = false;
    bbGetChequesClick(false);
}

// Shows the account button and label together with the box. Checking the box sets type and state
// to all, which fits a client search, as that ignores both; no search is started here.
void TfmChequesMod::cxClientChange()
{
    const bool on = cxClient->isChecked();
    stAccountName->setVisible(on);
    bbSelectAccount->setVisible(on);
    if (on) {
        // The former value is put back instead of false, so that a caller which had already set
        // quiet keeps it.
        const bool was = quiet;
        quiet = true;
        cbChequeTypes->setCurrentIndex(0);
        cbChequeState->setCurrentIndex(0);
        quiet = was;
    }
}

void TfmChequesMod::bbSelectAccountClick()
{
    if (!fmAccountsTree)
        return;
    fmAccountsTree->ShowTree(QStringLiteral("حساب ") + sgCheques->horizontalHeaderItem(ColTitle)->text(), -1,
                             true, true, 1, false);
    if (fmAccountsTree->exec() != QDialog::Accepted)
        return;
    // The account stays stored when the box is unchecked, so checking it again and searching uses
    // the same one.
    ClientAccountID = fmAccountsTree->SelectedAccountID;
    stAccountName->setText(fmAccountsTree->SelectedText);
    bbGetChequesClick(false);
}

void TfmChequesMod::edSearchChange()
{
    // An emptied field leaves the other filters alone; only typed text replaces them.
    if (quiet || edSearch->text().isEmpty())
        return;
    // The controls go to their unfiltered state because a text search ignores them, and the window
    // would otherwise show filters that are not in force. The search itself waits for the Return
    // key or the button.
    quiet = true;
    cxClient->setChecked(false);
    cxOrigBanks->setChecked(false);
    cbChequeTypes->setCurrentIndex(0);
    cbChequeState->setCurrentIndex(0);
    quiet = false;
}

void TfmChequesMod::sgChequesClick()
{
    UpdateDeleteButton();
}

// ---------------------------------------------------------------- writers

void TfmChequesMod::bbAddOrigChequeClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    // A settings row that never had them stores -1.
    if (!fmMain || fmMain->OrigChequesAccID <= 0 || fmMain->RecChequesAccID <= 0) {
        prompts().message(this, ApplicationTitle::get(), MissingAccountsText, Prompts::Icon::Warning);
        return;
    }
    // The dialog is made at its first use and kept in the global for the next time.
    if (!fmInsertCheque)
        fmInsertCheque = new TfmInsertCheque();
    // ShowInsert decides whether the dialog can be opened; after False it is not run and the list
    // stays as it is.
    if (!fmInsertCheque->ShowInsert())
        return;
    fmInsertCheque->exec();
    bbGetChequesClick(false);
}

// The shared course of paying, returning, withdrawing and delaying a cheque, each of which passes
// in its own function. The right is tested at the click, independently of the button's state. The
// operation gets only the cheque's number, so nothing from the grid's texts reaches it.
void TfmChequesMod::runOperation(ChequeOperations::Handled (*Operation)(QWidget*, TCheque&, int))
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    const int id = selectedChequeID();
    if (id <= 0 || !Cheque)
        return;
    // Once its dialog has been shown the list is read again; a refusal
    // leaves it as it is.
    if (Operation(this, *Cheque, id) != ChequeOperations::Handled::Stopped)
        bbGetChequesClick(false);
}

void TfmChequesMod::bbPayChequeClick()
{
    runOperation(&ChequeOperations::PayCheque);
}

void TfmChequesMod::bbChequeRDClick()
{
    runOperation(&ChequeOperations::ReturnCheque);
}

void TfmChequesMod::bbWithdrawChequeClick()
{
    runOperation(&ChequeOperations::WithdrawCheque);
}

void TfmChequesMod::bbDelayChequeClick()
{
    runOperation(&ChequeOperations::DelayCheque);
}

void TfmChequesMod::bbRevClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    const int id = selectedChequeID();
    if (id <= 0 || !Cheque)
        return;
    // Not sent through runOperation because its rule differs: here the list is read again only
    // when something was written, while runOperation also does so after a dialog that ended
    // without writing.
    if (ChequeOperations::ReverseCheque(this, *Cheque, id) == ChequeOperations::Handled::Written)
        bbGetChequesClick(false);
}

void TfmChequesMod::bbDeleteClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    // The cheque as it stands now, under the button's own rule: the button
    // may still show a state the cheque has left. Like every refresh of the
    // list, the look ends the shared transaction first, so that it sees
    // what other users have committed since.
    dmData->Commit();
    TChequeInfo info;
    if (!GetSelectedCheque(info)) {
        // The selected cheque can no longer be read, or none is selected; the button is set to
        // match.
        UpdateDeleteButton();
        return;
    }
    const QString refusal =
        ChequeOperations::DeleteRefusal(info, fmMain->UserID, dmData->GetServerTime());
    if (!refusal.isEmpty()) {
        // The list stays; the button follows the cheque as it now stands.
        prompts().message(this, ApplicationTitle::get(), refusal, Prompts::Icon::Warning);
        UpdateDeleteButton();
        return;
    }
    // The number comes from the cheque just judged, so the one deleted is the one the rule was
    // applied to.
    if (ChequeOperations::DeleteCheque(this, *Cheque, info.ChequeID) != ChequeOperations::Handled::Stopped)
        bbGetChequesClick(false);
}

void TfmChequesMod::bbChangeDetailsClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    TChequeInfo info;
    if (!GetSelectedCheque(info))
        return;
    // The prompt edits this copy, and leaving it without confirming ends the handler before
    // anything is written.
    QString details = info.Details;
    if (!prompts().inputText(this, QStringLiteral("تعديل تفاصيل شيك"),
                             QStringLiteral("تعديل تفاصيل شيك رقم: ") + QString::number(info.ChequeNum)
                                 + QStringLiteral(",") + info.BankName,
                             details))
        return;
    const ChequeOperations::Outcome result = ChequeOperations::ChangeDetails(*Cheque, info.ChequeID, details);
    // A failure shows its own message as it is; any other result that is not done is left to
    // ShowOutcome.
    if (result.kind == ChequeOperations::Outcome::Kind::Failed)
        prompts().message(this, ApplicationTitle::get(), result.Message);
    else if (!result.done())
        ChequeOperations::ShowOutcome(this, result);
}

void TfmChequesMod::sertMultiChequesClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq}))
        return;
    // Placed over the whole window until it closes; it frees itself.
    auto* multi = new TfmMultiCheques(this);
    multi->setGeometry(rect());
    CoverParent(multi);
    // The list shows what was entered under it as soon as it closes.
    connect(multi, &TfmMultiCheques::closed, this, [this] { bbGetChequesClick(false); });
    multi->raise();
    // When Prepare fails the panel is freed on return to the event loop and not at once, so that
    // events already under way for it can finish.
    if (!multi->Prepare())
        multi->deleteLater();
}

// ---------------------------------------------------------------- documents

void TfmChequesMod::laAddNewDocClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq, &TSecurityClass::CanReadDoc, &TSecurityClass::CanUseDoc}))
        return;
    TChequeInfo info;
    if (!GetSelectedCheque(info) || !fmNewDocument)
        return;
    // -1 means that no document came out of the dialog, so there is nothing to link.
    const int documentID = fmNewDocument->Execute(info.Details, -1);
    if (documentID == -1)
        return;
    if (dmData->LinkChequeDocument(info.ChequeID, documentID)) {
        // Committed before the message, so that the user is told of the link only once it is
        // stored and the transaction does not stay open behind the prompt.
        dmData->Commit();
        prompts().message(this, ApplicationTitle::get(), DocumentAddedText);
    } else {
        TfmMain::ShowError(ModuleKey, DocumentAddErrorTitle, dmData->LastError);
    }
}

void TfmChequesMod::Label3Click()
{
    if (!HasRight(this, {&TSecurityClass::CanUseChq, &TSecurityClass::CanReadDoc}))
        return;
    TChequeInfo info;
    if (!GetSelectedCheque(info))
        return;
    // The picker is owned here and freed on leaving the handler, so its SelectedDocumentID has to
    // be read before that. It is null when no document was picked.
    const std::unique_ptr<TfmDocumentsMod> picker = pickArchivedDocument();
    if (!picker)
        return;
    if (dmData->LinkChequeDocument(info.ChequeID, picker->SelectedDocumentID))
        dmData->Commit();
    else
        TfmMain::ShowError(ModuleKey, DocumentLinkErrorTitle, dmData->LastError);
}

void TfmChequesMod::laBrowseDocsClick()
{
    if (!fmMain || !HasRight(this, {&TSecurityClass::CanReadDoc}))
        return;
    TChequeInfo info;
    if (!GetSelectedCheque(info))
        return;
    // 0 when the cheque has none: the documents module then lists nothing.
    fmMain->ShowDocumentsModule(dmData->GetChequeDocumentID(info.ChequeID));
}

void TfmChequesMod::bbEditBanksClick()
{
    if (!HasRight(this, {&TSecurityClass::IsChqAdm}))
        return;
    // An editor made by an earlier click is found among the page's children and used again, which
    // keeps it to one. Prepare runs each time, whether the editor is new or not.
    TfmEditBanks* editor = tsManage->findChild<TfmEditBanks*>();
    if (!editor) {
        editor = new TfmEditBanks(tsManage);
        // Between the button and the stretch, taking the page's height.
        if (auto* manage = qobject_cast<QVBoxLayout*>(tsManage->layout()))
            manage->insertWidget(1, editor, 1);
    }
    editor->Prepare();
    editor->show();
}

// ---------------------------------------------------------------- reports

void TfmChequesMod::bbInsertMultiCheques1Click()
{
    // Made at the first request and kept until the window closes, so the bands are built once
    // while the figures are read anew for each print.
    if (!BankBalances)
        BankBalances = new TfmBankBalances();
    BankBalances->ShowReport();
}

void TfmChequesMod::bbChequesReportClick()
{
    // The statement is empty until the first search has run, and there is no list to print before
    // that.
    if (ListSql.isEmpty())
        return;
    if (!fmChequesReport)
        fmChequesReport = new TfmChequesReport();
    // The report gets the window itself, whose OpenList gives it the statement behind the rows
    // shown.
    fmChequesReport->ShowReport(*this);
}

void TfmChequesMod::bbChequeHistoryReportClick()
{
    // The particulars printed are those just read from the database, not the grid's texts. With no
    // selection, or a cheque that cannot be read, no report is made.
    if (!GetSelectedCheque(SelectedCheque))
        return;
    TfmChequeHistoryReport report;
    report.ShowReport(SelectedCheque);
}
