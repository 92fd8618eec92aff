/*
 * Shows the chart of accounts as a tree that is read piece by piece, and serves both as a modal
 * picker and as a standing window for editing, moving, deleting and pairing accounts. ShowTree
 * prepares it: it drops earlier picks, sets the root and the selection mode, and fills the top
 * rows; exec, open or show follows. Children are read through TAccount when a branch is selected,
 * expanded, searched through or dragged over, and LoadedRole marks what has been read. Edits go
 * through the data module or the account dialog, after which Reload rebuilds the rows, so callers
 * carry account IDs across it, not item pointers. m_modalRun tells a picker run from the standing
 * window.
 */
#include "TfmAccountsTree.h"

#include "AccountHolders.h"
#include "RightCheck.h"

#include "LinkClick.h"
#include "TfmAccountInfo.h"
#include "TfmAccountingMod.h"
#include "TfmAddAccount.h"
#include "TfmSelectGeneralReport.h"
#include "TfmTreeReport.h"

#include "ExecPicker.h"
#include "Prompts.h"
#include "TAccount.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAddTrans.h"
#include "TfmMain.h"
#include "TfmTransactions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

TfmAccountsTree* fmAccountsTree = nullptr;

// Marks a drag as an account node. The payload is the account ID as decimal text, but the drop
// works from MovedNode and uses the format just as a check.
const char* const TfmAccountsTree::NodeMimeType = "application/x-zelkaf-account-node";

namespace {

// Shown while a side has no account. The state itself is in DebitPick and CreditPick, where -1
// means none; this text is not tested.
const QString EmptyPick = QStringLiteral("[ إختر من شجرة الحسابات]");
// Stored on the same items as TAccount's roles, so its number must stay different from theirs.
constexpr int LoadedRole = Qt::UserRole + 20;   // the node's children have been read
constexpr int TreeWidth = 500;
// Width of the whole window with the entry panel open, not of the panel: the panel itself gets 933
// - 500 = 433.
constexpr int PanelWidth = 933;
constexpr int WindowHeight = 495;

// The pictures of ImageList1, by image number: 0 a branch, 1 an account,
// 9 a top-level branch, 10 a private top-level branch.
QIcon nodeIcon(int image)
{
    // The model's data() asks for an icon whenever a row is painted, so a picture is drawn on
    // first use and kept until the program ends. The map has no lock and belongs to the GUI
    // thread.
    static QHash<int, QIcon> icons;
    auto it = icons.find(image);
    if (it != icons.end())
        return *it;
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (image == 1) {
        // a sheet of the ledger
        p.setPen(QPen(QColor(70, 90, 110), 1.5));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(7.5, 4.5, 17, 23));
        p.setPen(QPen(QColor(120, 140, 160), 1));
        // Four ruled lines, at y = 10, 14, 18 and 22, inside the sheet that spans 4.5 to 27.5.
        for (int y = 10; y <= 22; y += 4)
            p.drawLine(10, y, 22, y);
    } else {
        // a folder: yellow below another branch, green at the top level,
        // red when private
        QColor fill = image == 0 ? QColor(240, 200, 80) : image == 10 ? QColor(205, 85, 70)
                                                                       : QColor(95, 165, 95);
        p.setPen(QPen(fill.darker(150), 1.5));
        // The tab is drawn first and darker, so that the folder's body covers its lower part.
        p.setBrush(fill.darker(115));
        p.drawRoundedRect(QRectF(3.5, 7.5, 12, 6), 2, 2);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(3.5, 10.5, 25, 16), 2, 2);
        if (image == 10) {
            // a small lock
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle;
            // starting from 0 it runs over the top and forms the shackle.
            p.drawArc(QRectF(13, 12, 6, 7), 0, 180 * 16);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(12, 16, 8, 7));
        }
    }
    // Painting has to end before the pixmap is handed to the icon, since a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    return *icons.insert(image, QIcon(pm));
}

} // namespace

// The tree's model: a branch whose children have not been read yet still
// offers to expand, so that the view draws its expander.
class AccountsTreeModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    bool hasChildren(const QModelIndex& parent) const override
    {
        // The invisible root has no item of its own to ask, so the base class answers from the
        // top-level rows.
        if (!parent.isValid())
            return QStandardItemModel::hasChildren(parent);
        const QStandardItem* item = itemFromIndex(parent);
        if (item == nullptr)
            return false;
        if (item->rowCount() > 0)
            return true;
        // Image 1 is a plain account and gets no expander. A branch without rows claims children
        // until LoadedRole is set: an unread branch can be opened, and one that proved empty loses
        // its expander.
        return item->data(TAccount::ImageIndexRole).toInt() != 1 && !item->data(LoadedRole).toBool();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The picture is derived from the image number on the item, so items need to carry just
        // the number and not an icon.
        if (role == Qt::DecorationRole && index.isValid()) {
            const QVariant image = QStandardItemModel::data(index, TAccount::ImageIndexRole);
            if (image.isValid())
                return nodeIcon(image.toInt());
        }
        return QStandardItemModel::data(index, role);
    }

    // Tells the view that a branch turned out to have no visible children.
    void nodeChanged(QStandardItem* item)
    {
        // LoadedRole must be set on the item before this call, because hasChildren reads it. The
        // layoutChanged signal makes the view lay out its rows again and so ask about the expander
        // anew.
        const QModelIndex index = indexFromItem(item);
        emit dataChanged(index, index);
        emit layoutChanged();
    }
};

QIcon TfmAccountsTree::NodeIcon(int Image)
{
    return nodeIcon(Image);
}

TfmAccountsTree::TfmAccountsTree(QWidget* parent)
    : QDialog(parent)
{
    // A picker: the focus goes back to where it was when it closes.
    giveFocusBack(this);
    buildWindow();
}

TfmAccountsTree::~TfmAccountsTree()
{
    // The global pointer may stand for another instance, so it is cleared only when it points at
    // this one.
    if (fmAccountsTree == this)
        fmAccountsTree = nullptr;
}

// Runs once, from the constructor. What depends on the run, such as the title, the buttons shown
// and the rights, is set later by ShowTree.
void TfmAccountsTree::buildWindow()
{
    setWindowTitle(QStringLiteral("شجرة الحسابات"));
    setLayoutDirection(Qt::RightToLeft);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ---- Panel1: the tree side ----
    Panel1 = new QFrame(this);
    auto* left = new QVBoxLayout(Panel1);
    left->setContentsMargins(6, 6, 6, 6);
    left->setSpacing(5);

    laTitle = new QLabel(Panel1);
    laTitle->setTextFormat(Qt::PlainText);
    // In a right-to-left layout Qt mirrors AlignRight to the left; AlignAbsolute keeps the text at
    // the physical right edge.
    laTitle->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    laTitle->setAutoFillBackground(true);
    laTitle->setStyleSheet(QStringLiteral("background-color: #dff0d8; padding: 3px; font-weight: bold;"));
    laTitle->setMinimumHeight(24);
    left->addWidget(laTitle);

    auto* searchRow = new QHBoxLayout();
    Label1 = new QLabel(QStringLiteral("بحث"), Panel1);
    edSearch = new QLineEdit(Panel1);
    bbSearch = new QPushButton(QStringLiteral("إبحث"), Panel1);
    // Enter in the search box presses this button. The other buttons have autoDefault off so that
    // they do not take Enter over when they get the focus.
    bbSearch->setDefault(true);
    bbSearch->setAutoDefault(true);
    searchRow->addWidget(Label1);
    searchRow->addWidget(edSearch, 1);
    searchRow->addWidget(bbSearch);
    left->addLayout(searchRow);

    lbSearch = new QListWidget(Panel1);
    lbSearch->setLayoutDirection(Qt::RightToLeft);
    lbSearch->setMaximumHeight(80);
    left->addWidget(lbSearch);

    TreeModel = new AccountsTreeModel(this);
    TreeView1 = new QTreeView(Panel1);
    // Setting the model gives the view a new selection model, so this has to come before the
    // currentChanged connection below, which is made on that object.
    TreeView1->setModel(TreeModel);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setIconSize(QSize(32, 32));
    // With one height for all rows the view need not measure them singly; the 32 px of the style
    // sheet matches the icon size.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setStyleSheet(QStringLiteral("QTreeView::item { height: 32px; }"));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setAcceptDrops(true);
    TreeView1->viewport()->setAcceptDrops(true);
    TreeView1->setDropIndicatorShown(true);
    // Drag and drop events reach the viewport, while key presses reach the tree view itself; that
    // is why the filter is installed on both, here and at the end.
    TreeView1->viewport()->installEventFilter(this);
    left->addWidget(TreeView1, 1);

    auto* buttons = new QHBoxLayout();
    bbSelect = new QPushButton(QStringLiteral("إختيار"), Panel1);
    bbSelect->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("إغلاق"), Panel1);
    BitBtn3->setAutoDefault(false);
    bbRefresh = new QPushButton(QStringLiteral("تحديث"), Panel1);
    bbRefresh->setAutoDefault(false);
    bbReport = new QPushButton(QStringLiteral("مخطط الشجرة"), Panel1);
    bbReport->setAutoDefault(false);
    bbSelect->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    bbRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    buttons->addWidget(bbSelect);
    buttons->addWidget(BitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(bbRefresh);
    buttons->addWidget(bbReport);
    left->addLayout(buttons);

    // ---- Panel2: the quick-entry panel ----
    Panel2 = new QFrame(this);
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* right = new QVBoxLayout(Panel2);
    Label2 = new QLabel(QStringLiteral("إدخال قيد مزدوج"), Panel2);
    Label2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    right->addWidget(Label2);
    gbEntry = new QGroupBox(Panel2);
    auto* entry = new QVBoxLayout(gbEntry);
    rbDebit = new QRadioButton(QStringLiteral("الطرف المدين"), gbEntry);
    rbDebit->setChecked(true);
    laDebit = new QLabel(EmptyPick, gbEntry);
    laDebit->setTextFormat(Qt::PlainText);
    laDebit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    rbCredit = new QRadioButton(QStringLiteral("الطرف الدائن"), gbEntry);
    laCredit = new QLabel(EmptyPick, gbEntry);
    laCredit->setTextFormat(Qt::PlainText);
    laCredit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    laInsertEntry = new QLabel(QStringLiteral("إدخال"), gbEntry);
    laInsertEntry->setTextFormat(Qt::PlainText);
    laInsertEntry->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    laInsertEntry->setCursor(Qt::PointingHandCursor);
    laInsertEntry->setVisible(false);
    entry->addWidget(rbDebit);
    entry->addWidget(laDebit);
    entry->addSpacing(10);
    entry->addWidget(rbCredit);
    entry->addWidget(laCredit);
    entry->addSpacing(10);
    entry->addWidget(laInsertEntry);
    entry->addStretch(1);
    right->addWidget(gbEntry, 1);
    Panel2->setVisible(false);

    // In right-to-left the first widget stands at the right: the entry panel.
    Panel2->setFixedWidth(PanelWidth - TreeWidth);
    outer->addWidget(Panel2);
    outer->addWidget(Panel1, 1);

    // ---- PopupMenu1 ----
    PopupMenu1 = new QMenu(this);
    lmAccountInfo = PopupMenu1->addAction(QStringLiteral("معلومات"));
    lmGenReport = PopupMenu1->addAction(QStringLiteral("تقرير عام"));
    PopupMenu1->addSeparator();
    lmNewMainAccount = PopupMenu1->addAction(QStringLiteral("إضافة فرع رئيسي"));
    lmNewBranch = PopupMenu1->addAction(QStringLiteral("إضافة فرع"));
    lmAddAccount = PopupMenu1->addAction(QStringLiteral("إضافة حساب"));
    lmDelete = PopupMenu1->addAction(QStringLiteral("حذف الحساب"));
    lmModifyAccount = PopupMenu1->addAction(QStringLiteral("تعديل البيانات"));
    lmChangeBranch = PopupMenu1->addAction(QStringLiteral("نقل إلى فرع آخر"));
    // These three act on a selected account, so they stay hidden until TreeView1Change reports
    // one.
    lmAccountInfo->setVisible(false);
    lmDelete->setVisible(false);
    lmModifyAccount->setVisible(false);

    // ---- Events ----
    connect(bbSelect, &QPushButton::clicked, this, &TfmAccountsTree::bbSelectClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmAccountsTree::BitBtn3Click);
    connect(bbSearch, &QPushButton::clicked, this, &TfmAccountsTree::bbSearchClick);
    connect(bbRefresh, &QPushButton::clicked, this, &TfmAccountsTree::Reload);
    connect(lmDelete, &QAction::triggered, this, &TfmAccountsTree::lmDeleteClick);
    connect(lmChangeBranch, &QAction::triggered, this, &TfmAccountsTree::lmChangeBranchClick);
    connect(lmGenReport, &QAction::triggered, this, &TfmAccountsTree::lmGenReportClick);
    connect(lmAccountInfo, &QAction::triggered, this, &TfmAccountsTree::lmAccountInfoClick);
    connect(lmNewMainAccount, &QAction::triggered, this, &TfmAccountsTree::lmNewMainAccountClick);
    connect(lmNewBranch, &QAction::triggered, this, &TfmAccountsTree::lmNewBranchClick);
    connect(lmAddAccount, &QAction::triggered, this, &TfmAccountsTree::lmAddAccountClick);
    connect(lmModifyAccount, &QAction::triggered, this, &TfmAccountsTree::lmModifyAccountClick);
    connect(bbReport, &QPushButton::clicked, this, &TfmAccountsTree::bbReportClick);
    connect(lbSearch, &QListWidget::itemClicked, this, &TfmAccountsTree::lbSearchClick);
    // bbSelectClick takes the node selected in the tree, not the row of this list, so the row's
    // account has to be located first.
    connect(lbSearch, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        lbSearchClick(item);
        bbSelectClick();
    });
    // Clearing the selection sends an invalid index; NodeAt turns it into null, and
    // TreeView1Change then hides the actions that need an account.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { TreeView1Change(NodeAt(current)); });
    // In the standing chart a double click just records the choice; bbSelectClick closes the
    // window for a modal run alone.
    connect(TreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { bbSelectClick(); });
    // A click on the expander opens a branch without selecting it, so its children are read here
    // as well as in TreeView1Change.
    connect(TreeView1, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        QStandardItem* node = NodeAt(index);
        if (node != nullptr)
            ExpandNode(node, NodeAccountID(node));
    });
    // The row under the pointer becomes current first, which runs TreeView1Change and fits the
    // menu to that node. Over empty space the earlier selection stays, and the menu acts on it.
    connect(TreeView1, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = TreeView1->indexAt(pos);
        if (index.isValid())
            TreeView1->setCurrentIndex(index);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    edSearch->installEventFilter(this);
    TreeView1->installEventFilter(this);
    laInsertEntry->installEventFilter(this);

    resize(TreeWidth, WindowHeight);
}

QStandardItem* TfmAccountsTree::NodeAt(const QModelIndex& Index) const
{
    return Index.isValid() ? TreeModel->itemFromIndex(Index) : nullptr;
}

QStandardItem* TfmAccountsTree::SelectedNode() const
{
    // Goes by the selection, not by the current index, and gives null when nothing is selected;
    // the menu handlers rely on that null to stop.
    const QModelIndexList rows = TreeView1->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : NodeAt(rows.first());
}

// Gives -1 for no node. ShowTree uses the same number as root for the whole chart, so callers test
// the node before using the ID.
int TfmAccountsTree::NodeAccountID(const QStandardItem* Node)
{
    return Node != nullptr ? Node->data(TAccount::AccountIDRole).toInt() : -1;
}

// ---- Preparing ----

void TfmAccountsTree::ShowTree(const QString& Caption, int RootAccountID, bool ShowSelect,
                               bool AllowEdit, int SelectMode, bool ShowEntryPanel)
{
    laTitle->setText(Caption);
    // No caller's title (the chart itself): no empty band above the search.
    laTitle->setVisible(!Caption.isEmpty());

    // The selection and MovedNode are dropped before the refill, because the items they refer to
    // may be deleted by it. Clearing also fires TreeView1Change with null.
    TreeView1->selectionModel()->clear();
    MovedNode = nullptr;
    DebitPick = -1;
    CreditPick = -1;
    laDebit->setText(EmptyPick);
    laCredit->setText(EmptyPick);
    laInsertEntry->setVisible(false);
    rbDebit->setChecked(true);
    edSearch->clear();
    lbSearch->clear();

    // The parameters bear the same names as the fields, hence this->. Both fields must be set
    // before fillTree, which reads RootAccountID.
    this->RootAccountID = RootAccountID;
    this->SelectMode = SelectMode;
    m_showSelect = ShowSelect;
    bbSelect->setVisible(ShowSelect);

    fillTree();

    bbRefresh->setVisible(AllowEdit);

    TSecurityClass* security = fmMain != nullptr ? fmMain->Security : nullptr;
    // AllowEdit from the caller is not enough: the user must also be accounting administrator and
    // be allowed to edit accounts, and without a main window or its security object editing is
    // off. The handlers that change the chart test this flag again.
    m_editing = AllowEdit && security != nullptr && security->IsAccAdm() && security->CanEditAccounts();
    for (QAction* a : {lmDelete, lmChangeBranch, lmNewMainAccount, lmNewBranch, lmAddAccount, lmModifyAccount})
        a->setEnabled(m_editing);
    lmAccountInfo->setVisible(false);
    lmDelete->setVisible(false);
    lmModifyAccount->setVisible(false);

    // Sets the width to 933 or 500 and keeps the height, which the next line then brings to 495.
    setPanelVisible(ShowEntryPanel);
    resize(width(), WindowHeight);
}

void TfmAccountsTree::fillTree()
{
    TAccount* accounts = fmMain->Accounts;
    // -1 stands for the whole chart. With another root the old rows are removed, and a null parent
    // item puts that account's children at the top level of the model; the root account itself
    // gets no row.
    if (RootAccountID == -1) {
        accounts->FillRootNodes(fmMain->UserID, TreeModel);
    } else {
        TreeModel->removeRows(0, TreeModel->rowCount());
        accounts->FillChildNodes(fmMain->UserID, RootAccountID, TreeModel, nullptr);
    }
}

void TfmAccountsTree::setPanelVisible(bool Visible)
{
    Panel2->setVisible(Visible);
    layout()->activate();   // the new minimum width before resizing
    resize(Visible ? PanelWidth : TreeWidth, height());
}

void TfmAccountsTree::showEvent(QShowEvent* event)
{
    // Centres the window whenever it is shown, within the part of the screen free of task bars. On
    // a free area of 1920 x 1040 a window of 500 x 495 lands at (959 - 250, 519 - 247) = (709,
    // 272).
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    edSearch->setFocus();
}

int TfmAccountsTree::exec()
{
    // A dialog may ask for an account while the window stands open as the
    // chart: the picker comes up anew, above that dialog (a window already
    // on screen would stay behind it), and once the choice is made the chart
    // comes back, as the user left it open. The caller reads the chosen
    // account afterwards; preparing the chart leaves it alone.
    const bool chartOpen = isVisible() && !m_modalRun;
    if (chartOpen) {
        hide();
        raise();
    }
    // Must be set before the event loop starts, since bbSelectClick and BitBtn3Click look at it to
    // decide whether to close the dialog; done() clears it.
    m_modalRun = true;
    const int result = QDialog::exec();
    if (chartOpen) {
        // The picker run replaced the chart's title, root and mode, so they are set back: no
        // title, the whole chart, no select button, editing allowed, branches and accounts both
        // selectable, no entry panel.
        ShowTree(QString(), -1, false, true, -1, false);
        show();
        // Behind the dialog that asked, which is still in use and has the
        // keys again.
        if (QWidget* asking = QApplication::activeModalWidget(); asking != nullptr && asking != this)
            asking->raise();
        giveFocusBackAgain(this);
    }
    return result;
}

// The modal run that does not block. It sets the same flag as exec, so that the select and close
// buttons end the dialog through accept and reject.
void TfmAccountsTree::open()
{
    m_modalRun = true;
    QDialog::open();
}

void TfmAccountsTree::done(int r)
{
    // accept and reject both end here. The flag goes down before QDialog::done, which emits
    // finished, so that handlers of that signal find the run over.
    m_modalRun = false;
    QDialog::done(r);
    // The same window may next be shown as the standing chart, which must not block the others.
    setWindowModality(Qt::NonModal);
}

// ---- Selecting ----

bool TfmAccountsTree::ExpandNode(QStandardItem* Node, int AccountID)
{
    // Reads the direct children of one node the first time they are needed. False means that the
    // read failed, the error was shown and the window was closed by reject, so callers must stop
    // there; a node that is null, filled or already read counts as success.
    if (Node == nullptr || Node->rowCount() > 0 || Node->data(LoadedRole).toBool())
        return true;
    TAccount* accounts = fmMain->Accounts;
    if (!accounts->IsBranch(AccountID)) {
        // An account has nothing to read; the mark spares the IsBranch question next time.
        Node->setData(true, LoadedRole);
        return true;
    }
    // HasChildren also counts children that are disabled or hidden from this user, so a successful
    // fill can still add no rows.
    if (accounts->HasChildren(AccountID)
        && !accounts->FillChildNodes(fmMain->UserID, AccountID, TreeModel, Node)) {
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("خطأ في شجرة الحسابات"), accounts->LastError);
        reject();
        return false;
    }
    // Set after a successful read, so that a branch whose read failed is not taken for an empty
    // one.
    Node->setData(true, LoadedRole);
    // With no visible children the view has to be told to drop the expander; appended rows would
    // have announced themselves.
    if (Node->rowCount() == 0)
        TreeModel->nodeChanged(Node);
    return true;
}

bool TfmAccountsTree::ExpandSubtree(QStandardItem* Node)
{
    // Opens everything below a branch. The accounts come from one GetSubtreeAccounts call instead
    // of one read per branch, and the rows missing from the model are then built in memory. Null
    // and plain accounts count as done; false has the same meaning as in ExpandNode.
    if (Node == nullptr || Node->data(TAccount::ImageIndexRole).toInt() == 1)
        return true;
    TAccount* accounts = fmMain->Accounts;
    TAccounts rows;
    if (!accounts->GetSubtreeAccounts(fmMain->UserID, NodeAccountID(Node), rows)) {
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("خطأ في شجرة الحسابات"), accounts->LastError);
        reject();
        return false;
    }
    // The children of each branch, in the order read.
    QHash<int, QList<qsizetype>> children;
    // Maps a parent's ID to positions in rows. If the parents read are 5, 5, 7, then 5 maps to {0,
    // 1} and 7 to {2}. The positions hold only as long as rows is not changed.
    children.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        children[rows[i].ParentAccountID].append(i);

    // The children of a branch, each with the subtree below it, made off
    // the model: the view hears of them once, when they are put in.
    const auto makeChildren = [&](int ParentID) {
        // The returned items have no owner yet; the caller must put them into the model.
        QList<QStandardItem*> top;
        QList<QPair<QStandardItem*, int>> open;   // made branches whose children are still to make
        for (qsizetype i : children.value(ParentID)) {
            QStandardItem* item = TAccount::MakeTreeNode(rows[i]);
            top.append(item);
            // Type 2 is a branch, as in the calls that add accounts; type 1 has nothing below it
            // and is not queued.
            if (rows[i].AccountType == 2)
                open.append({item, rows[i].AccountID});
        }
        // A list of open branches replaces recursion, so the depth of the chart does not load the
        // call stack. Taking from the end changes the order in which branches are filled, not the
        // order of siblings, which are appended in one go.
        while (!open.isEmpty()) {
            const auto [branch, id] = open.takeLast();
            // Marked even if it gets no rows, so that an empty branch shows no expander and is not
            // read again.
            branch->setData(true, LoadedRole);
            for (qsizetype i : children.value(id)) {
                QStandardItem* item = TAccount::MakeTreeNode(rows[i]);
                branch->appendRow(item);
                if (rows[i].AccountType == 2)
                    open.append({item, rows[i].AccountID});
            }
        }
        return top;
    };

    // Branches already read keep their items; the others get theirs.
    QList<QStandardItem*> pending{Node};
    // Walks the branches already in the model to find unread ones at any depth. If A is read and
    // holds an unread branch B, the first pass queues B and the second gives B its whole subtree.
    while (!pending.isEmpty()) {
        QStandardItem* branch = pending.takeLast();
        if (branch->rowCount() == 0 && !branch->data(LoadedRole).toBool()) {
            const QList<QStandardItem*> made = makeChildren(NodeAccountID(branch));
            // The mark comes before nodeChanged, whose signals make the view ask hasChildren,
            // which reads it.
            branch->setData(true, LoadedRole);
            if (made.isEmpty())
                TreeModel->nodeChanged(branch);
            else
                branch->appendRows(made);
            // makeChildren built the full depth below this branch, so there is nothing left under
            // it to visit.
            continue;
        }
        for (int r = 0; r < branch->rowCount(); ++r) {
            QStandardItem* child = branch->child(r);
            if (child != nullptr && child->data(TAccount::ImageIndexRole).toInt() != 1)
                pending.append(child);
        }
    }
    // Done last, since the view can open just those rows that the model already holds.
    TreeView1->expandRecursively(Node->index());
    return true;
}

void TfmAccountsTree::TreeView1Change(QStandardItem* Node)
{
    if (Node == nullptr) {
        lmModifyAccount->setVisible(false);
        lmAccountInfo->setVisible(false);
        lmDelete->setVisible(false);
        return;
    }
    const int id = NodeAccountID(Node);
    // After a failed read the window has been closed, so nothing further is updated.
    if (!ExpandNode(Node, id))
        return;
    const bool branch = Node->data(TAccount::ImageIndexRole).toInt() != 1;
    // Selecting a branch also opens it; the rows were read by ExpandNode just above.
    if (branch && Node->rowCount() > 0)
        TreeView1->expand(Node->index());

    // isVisibleTo asks whether the panel is shown within this dialog, even while the dialog itself
    // is hidden. An account goes to the side whose radio button is on, replacing the earlier pick;
    // a branch leaves both picks as they are.
    if (Panel2->isVisibleTo(this) && !branch) {
        if (rbDebit->isChecked()) {
            DebitPick = id;
            laDebit->setText(Node->text());
        } else {
            CreditPick = id;
            laCredit->setText(Node->text());
        }
    }
    updatePicks();

    lmNewBranch->setVisible(branch);
    lmDelete->setVisible(true);
    lmDelete->setText(branch ? QStringLiteral("حذف الفرع") : QStringLiteral("حذف حساب"));
    lmAccountInfo->setVisible(true);
    lmModifyAccount->setVisible(true);
}

void TfmAccountsTree::updatePicks()
{
    // The link appears once both sides hold an account, whichever was picked first.
    laInsertEntry->setVisible(DebitPick != -1 && CreditPick != -1);
}

// ---- Choosing ----

void TfmAccountsTree::bbSelectClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr)
        return;
    TAccount* accounts = fmMain->Accounts;
    // Filled before the mode is checked, so these hold the last node tried; the dialog's result
    // tells whether it was accepted.
    SelectedAccountID = NodeAccountID(node);
    SelectedCode = accounts->GetAccountCode(SelectedAccountID);
    SelectedText = node->text();
    // SelectMode 1 takes accounts only and 2 takes branches only; with any other value, such as
    // the chart's -1, both pass.
    if (SelectMode == 1 && accounts->IsBranch(SelectedAccountID)) {
        prompts().message(this, windowTitle(), QStringLiteral("لا يُمكن إختيار فرع"));
        return;
    }
    if (SelectMode == 2 && accounts->IsLeaf(SelectedAccountID)) {
        prompts().message(this, windowTitle(), QStringLiteral("لا بد من إختيار فرع"));
        return;
    }
    // A modal run closes and hands its result to the caller; the standing window stays open and
    // just notes the result.
    if (m_modalRun)
        accept();
    else
        setResult(QDialog::Accepted);
}

void TfmAccountsTree::BitBtn3Click()
{
    // A modal run has to end through reject, so that exec returns and done() resets the flag. The
    // standing window is merely hidden, with its rows kept.
    if (m_modalRun)
        reject();
    else {
        setResult(QDialog::Rejected);
        hide();
    }
}

// ---- Searching ----

void TfmAccountsTree::bbSearchClick()
{
    const QString typed = edSearch->text().trimmed();
    if (typed.isEmpty())
        return;
    // Branches are offered where they may be chosen: in mode -1 or 2, not in mode 1.
    const bool allowBranches = SelectMode == -1 || SelectMode == 2;
    QString text = typed;
    QStringList items;
    lbSearch->clear();
    fmMain->Accounts->ResolveAccountText(text, items, allowBranches, fmMain->UserID);
    lbSearch->addItems(items);
    // Focus and tree move to the first hit only while the window is on screen; a search run while
    // it is hidden just fills the list.
    if (lbSearch->count() > 0 && isVisible()) {
        lbSearch->setFocus();
        lbSearch->setCurrentRow(0);
        LocateCaption(lbSearch->item(0)->text());
    }
}

void TfmAccountsTree::lbSearchClick(QListWidgetItem* Item)
{
    if (Item != nullptr)
        LocateCaption(Item->text());
}

QStandardItem* TfmAccountsTree::findNode(const QString& Caption) const
{
    // Looks through the rows already in the model, at any depth, for the whole caption with exact
    // case, and gives the first hit. An unread account is not found, which LocateCaption makes up
    // for. The model must have at least one row to start from.
    const QModelIndexList found = TreeModel->match(TreeModel->index(0, 0), Qt::DisplayRole, Caption, 1,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive
                                                       | Qt::MatchRecursive | Qt::MatchWrap);
    return found.isEmpty() ? nullptr : NodeAt(found.first());
}

void TfmAccountsTree::LocateCaption(const QString& Caption)
{
    if (TreeModel->rowCount() == 0)
        return;
    QStandardItem* node = findNode(Caption);
    if (node == nullptr) {
        TAccount* accounts = fmMain->Accounts;
        // The row is not loaded, so the account is found by the code within its caption, and the
        // branches above it are read until the row exists.
        const int id = accounts->GetAccountIDByCode(TAccount::GetCodeFromTitle(Caption), true, false);
        if (id == -1)
            return;
        TAccounts ancestors;
        accounts->GetAncestors(id, ancestors);
        // Walked from the end of the list, as the topmost ancestor is needed first: for A > B > x,
        // reading A makes B findable, and reading B makes x findable. Ancestors without a row,
        // such as those above the shown root, are passed over.
        for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
            QStandardItem* up = findNode(TAccount::FormatAccountTitle(*it));
            if (up != nullptr && up->rowCount() == 0 && !ExpandNode(up, it->AccountID))
                return;
        }
        node = findNode(Caption);
    }
    if (node != nullptr) {
        // Making the row current runs TreeView1Change, so a located branch is opened too, and with
        // the entry panel showing a located account becomes a pick.
        TreeView1->setCurrentIndex(node->index());
        TreeView1->scrollTo(node->index());
    }
}

void TfmAccountsTree::LocateAccount(int AccountID)
{
    LocateCaption(fmMain->Accounts->GetAccountTitle(AccountID));
}

// ---- Refreshing ----

void TfmAccountsTree::Reload()
{
    // Commits the data module's pending work before the rows are read again. ShowTree then keeps
    // title, root and mode but closes the entry panel and drops both picks. Item pointers taken
    // before this call must not be used after it.
    dmData->Commit();
    ShowTree(laTitle->text(), RootAccountID, m_showSelect, true, SelectMode, false);
    fmMain->Accounts->Commit();
}

// ---- Deleting ----

void TfmAccountsTree::lmDeleteClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr || !m_editing)
        return;
    // m_editing dates from the last ShowTree, so the rights are asked for again before the
    // deletion.
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    // The model may hold no rows for a branch whose children this user cannot see, so the test
    // below asks the accounts as well as the node.
    const int id = NodeAccountID(node);
    // Disabled and hidden children count too: a branch with any child row stays.
    if (node->rowCount() > 0 || fmMain->Accounts->HasChildren(id)) {
        prompts().message(this, windowTitle(), QStringLiteral("لايُمكن حذف فرع له حسابات أو فروع"));
        return;
    }
    if (!prompts().question(this, windowTitle(), QStringLiteral("هل تريد حذف : ") + node->text()))
        return;
    if (dmData->DeleteAccount(id)) {
        dmData->Commit();
        Reload();
        return;
    }
    // The failure is sorted by its text, compared in lower case. A broken constraint is explained
    // as an account used in a journal entry, with the database's message on a new line; the other
    // cases show the error as it came.
    if (dmData->LastError.toLower().contains(QStringLiteral("constraint"))) {
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("لم يتم حذف الحساب"),
                           QStringLiteral("هذا الحساب تم استخدامه في قيد محاسبي، لذلك لايمكن حذفه، فقط يمكن تغيير إسمه، رمزه، أو تغيير فرعه") + QLatin1Char('\n') + dmData->LastError);
    } else if (dmData->LastError.startsWith(AccountHolders::RefusalStart())) {
        // Refused as an account with lines is: other records name it.
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("لم يتم حذف الحساب"), dmData->LastError);
    } else {
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("لم يتم الحذف"), dmData->LastError);
    }
}

// ---- Account dialogs, sheet and print ----

bool TfmAccountsTree::runAccountDialog(int ParentID, int AccountType, bool IsNew, int AccountID, int& NewAccountID)
{
    // Uses the shared dialog unless it is absent or already on screen; then a private one is made,
    // which is destroyed on return.
    std::unique_ptr<TfmAddAccount> own;
    TfmAddAccount* dialog = fmAddAccount;
    if (dialog == nullptr || dialog->isVisible()) {
        own = std::make_unique<TfmAddAccount>(this);
        dialog = own.get();
    }
    // When the dialog cannot open, NewAccountID keeps the caller's value; after a run it is copied
    // before a private dialog goes away.
    if (!dialog->Open(ParentID, AccountType, IsNew, AccountID))
        return false;
    const bool ok = dialog->exec() == QDialog::Accepted;
    NewAccountID = dialog->NewAccountID;
    return ok;
}

void TfmAccountsTree::lmAccountInfoClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr || fmAccountInfo == nullptr)
        return;
    if (!fmAccountInfo->ShowAccount(NodeAccountID(node)))
        return;
    // The dialog runs its own event loop, so the global pointer is tested again before
    // AccountClosed is read.
    fmAccountInfo->exec();
    // A closed account leaves the chart.
    if (fmAccountInfo != nullptr && fmAccountInfo->AccountClosed)
        Reload();
}

void TfmAccountsTree::lmNewMainAccountClick()
{
    if (!m_editing)
        return;
    int id = 0;
    // Parent -1 makes a top-level entry, type 2 makes it a branch, and the 0 stands in the place
    // of an existing account's ID, as there is none yet.
    if (runAccountDialog(-1, 2, true, 0, id)) {
        Reload();
        LocateAccount(id);
    }
}

void TfmAccountsTree::addUnderSelectedBranch(int AccountType)
{
    if (!m_editing)
        return;
    QStandardItem* node = SelectedNode();
    // The add-account action is not hidden on a plain account, so a wrong selection is answered
    // here with a message.
    if (node == nullptr || !fmMain->Accounts->IsBranch(NodeAccountID(node))) {
        prompts().message(this, windowTitle(), QStringLiteral("لابد من إختيار فرع"));
        return;
    }
    int id = 0;
    if (runAccountDialog(NodeAccountID(node), AccountType, true, 0, id)) {
        // The new account has no row until the chart is read again, so the reload must precede the
        // search for it.
        Reload();
        LocateAccount(id);
    }
}

void TfmAccountsTree::lmNewBranchClick()
{
    addUnderSelectedBranch(2);
}

void TfmAccountsTree::lmAddAccountClick()
{
    addUnderSelectedBranch(1);
}

void TfmAccountsTree::lmModifyAccountClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr || !m_editing)
        return;
    // Kept as a number because Reload replaces the items, and the account is located afterwards,
    // also when the dialog was cancelled.
    const int accountID = NodeAccountID(node);
    int unused = 0;
    if (runAccountDialog(fmMain->Accounts->GetParentID(accountID), -1, false, accountID, unused))
        Reload();
    LocateAccount(accountID);
}

void TfmAccountsTree::bbReportClick()
{
    TfmTreeReport report;
    report.Execute();
}

// ---- General report ----

void TfmAccountsTree::lmGenReportClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr || fmSelectGeneralReport == nullptr)
        return;
    const int id = NodeAccountID(node);
    const bool branch = node->data(TAccount::ImageIndexRole).toInt() != 1;
    // The options dialog is shared, so its earlier choices are cleared before this account is put
    // in.
    fmSelectGeneralReport->Reset();
    fmSelectGeneralReport->cxAccount->setChecked(true);
    fmSelectGeneralReport->AddAccount(id);
    fmSelectGeneralReport->cxDate->setChecked(false);
    // A branch starts on its summary when that report is part of the program.
    fmSelectGeneralReport->cbType->setCurrentIndex(branch && TfmAccountingMod::CanRunReportType(1) ? 1 : 0);
    TReportProperties props;
    if (!fmSelectGeneralReport->Execute(props, false))
        return;
    TfmAccountingMod::RunReport(fmSelectGeneralReport->AccountIDs, fmSelectGeneralReport->BranchIDs,
                                fmSelectGeneralReport->AccountsCaption, props);
}

// ---- Moving ----

void TfmAccountsTree::lmChangeBranchClick()
{
    QStandardItem* node = SelectedNode();
    if (node == nullptr || !m_editing)
        return;
    // The drop handler in this window takes the node from here; the target is known only once the
    // user lets go.
    MovedNode = node;
    auto* drag = new QDrag(TreeView1);
    auto* mime = new QMimeData();
    mime->setData(QString::fromLatin1(NodeMimeType), QByteArray::number(NodeAccountID(node)));
    // The drag takes ownership of the mime data, and Qt disposes of the drag itself, so neither is
    // deleted here.
    drag->setMimeData(mime);
    drag->setPixmap(nodeIcon(node->data(TAccount::ImageIndexRole).toInt()).pixmap(32, 32));
    // Runs until the button is released. The drop is handled inside this call and may reload the
    // chart, so node must not be used after it.
    drag->exec(Qt::MoveAction);
}

// True when AncestorID stands somewhere above AccountID: for A > B > C, the pair (C, A) gives true
// and (A, C) gives false.
bool TfmAccountsTree::isDescendantOf(int AccountID, int AncestorID)
{
    TAccounts ancestors;
    fmMain->Accounts->GetAncestors(AccountID, ancestors);
    for (const TAccountInfo& a : ancestors) {
        if (a.AccountID == AncestorID)
            return true;
    }
    return false;
}

void TfmAccountsTree::TreeView1DragDrop(const QPoint& Pos)
{
    QStandardItem* moved = MovedNode;
    QStandardItem* target = NodeAt(TreeView1->indexAt(Pos));
    // Cleared before any return, so that a drop ends the move whatever its outcome.
    MovedNode = nullptr;
    if (moved == nullptr || target == nullptr || target == moved)
        return;
    if (!HasRight(this, {&TSecurityClass::IsAccAdm, &TSecurityClass::CanEditAccounts}))
        return;
    TAccount* accounts = fmMain->Accounts;
    const int movedID = NodeAccountID(moved);
    const int targetID = NodeAccountID(target);
    // A drop on a plain account is ignored without a message, though the pointer showed it as
    // accepted while hovering.
    if (!accounts->IsBranch(targetID))
        return;
    // A branch never goes below itself: the data module refuses it, and the
    // refusal is shown without asking first.
    if (!isDescendantOf(targetID, movedID)
        && !prompts().question(this, QStringLiteral("تحويل"),
                               QStringLiteral("هل تُريد تحويل ") + QLatin1Char('\n') + moved->text() + QLatin1Char('\n')
                                   + QStringLiteral("إلى الفرع ") + target->text()))
        return;
    if (dmData->SetAccountParent(movedID, targetID)) {
        // Reload commits the data module before it reads, so the move needs no commit of its own
        // here. The moved account is then found again by its ID.
        Reload();
        LocateAccount(movedID);
    } else {
        TfmMain::ShowError(QStringLiteral("accounting"), QStringLiteral("حدث خطأ أثناء التحويل"), dmData->LastError);
    }
}

// ---- The quick-entry panel ----

void TfmAccountsTree::ToggleEntryPanel()
{
    // Closing the panel needs no right; opening it takes both the right to edit accounts and the
    // right to use accounting.
    if (Panel2->isVisibleTo(this)) {
        setPanelVisible(false);
        return;
    }
    TSecurityClass* security = fmMain->Security;
    if (security != nullptr && security->CanEditAccounts() && security->CanUseAcc())
        setPanelVisible(true);
}

void TfmAccountsTree::laInsertEntryClick()
{
    if (fmAddTrans == nullptr || DebitPick == -1 || CreditPick == -1)
        return;
    TAccount* accounts = fmMain->Accounts;
    // Reset comes first, as the entry dialog is shared and the two accounts are filled in
    // afterwards. They are passed as titles, the text its combo boxes take.
    fmAddTrans->Reset();
    fmAddTrans->cbDebitAccount->setEditText(accounts->GetAccountTitle(DebitPick));
    fmAddTrans->cbCreditAccount->setEditText(accounts->GetAccountTitle(CreditPick));
    // The journal shows the new entry, as after any posting.
    if (fmAddTrans->exec() == QDialog::Accepted && fmTransactions != nullptr)
        fmTransactions->bbLastClick();
}

// ---- Events ----

bool TfmAccountsTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edSearch && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        ToggleEntryPanel();
        return true;
    }
    // "*" opens the whole subtree of the current node.
    if (watched == TreeView1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Asterisk) {
        // With no current row this passes null, which ExpandSubtree treats as nothing to do. The
        // key is consumed so that the view's own handling, which knows just the loaded rows, does
        // not run as well.
        ExpandSubtree(NodeAt(TreeView1->currentIndex()));
        return true;
    }
    if (watched == TreeView1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Without a MovedNode the drag was not started from this window's menu. Returning true
            // keeps the view's own drag handling out.
            if (MovedNode == nullptr || !e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) {
                e->ignore();
                return true;
            }
            const QPoint pos = e->position().toPoint();
            QStandardItem* over = NodeAt(TreeView1->indexAt(pos));
            if (over != nullptr && over != MovedNode) {
                // The node under the pointer opens with its children loaded.
                if (ExpandNode(over, NodeAccountID(over)) && over->rowCount() > 0)
                    TreeView1->expand(over->index());
                e->acceptProposedAction();
            } else if (event->type() == QEvent::DragEnter) {
                // Qt sends no further move events to a widget that ignored the enter event, so
                // this has to be accepted even over the moved node or over empty space.
                e->acceptProposedAction();   // the drag starts over the moved node
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData()->hasFormat(QString::fromLatin1(NodeMimeType))) {
                e->acceptProposedAction();
                // The position is in viewport coordinates, which is what indexAt expects.
                TreeView1DragDrop(e->position().toPoint());
            }
            return true;
        }
        default:
            break;
        }
    }
    if (watched == laInsertEntry && isLinkClick(watched, event)) {
        laInsertEntryClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
