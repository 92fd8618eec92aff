/*
 * Lists the documents and folders a user may see, and opens, prints, saves, renames, deletes or
 * picks a document. Open sets the mode and the folder and must run before the window is used;
 * listDocuments then builds one of three queries, and fillGrid copies its result into m_rows,
 * which the grid mirrors row by row. The button handlers work from the current row of that copy
 * and read the contents from the database only when needed. Windows share one connection and
 * transaction, so a commit in one ends the cursors of the others. Browsing a folder opens a second
 * window of the same class, bound to that folder.
 */
#include "TfmDocumentsMod.h"

#include "ApplicationTitle.h"
#include "BusyCursor.h"
#include "DocumentErrors.h"
#include "DocumentOpener.h"
#include "ErrorText.h"
#include "FbQuery.h"
#include "FbTransaction.h"
#include "Formatting.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "SafeFile.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmAddFolder.h"
#include "TfmImageForm.h"
#include "TfmImageViewer.h"
#include "TfmMain.h"
#include "TfmNewDocument.h"
#include "UsageReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString LooseTitle = QStringLiteral("وثائق بدون مجلدات");
const QString FolderTitlePrefix = QStringLiteral("المُجلد: ");
const QString FolderCaptionPrefix = QStringLiteral("المُجلّد: ");
const QString ModifyCaption = QStringLiteral("تغيير عنوان الوثيقة");
const QString ModifyPrompt = QStringLiteral("الرجاء كتابة عنوان جديد للوثيقة");
const QString ModifyErrorTitle = QStringLiteral("خطأ أثناء تعديل الوثيقة");
const QString LinkedText = QStringLiteral("هذه الوثيقة لها إرتباط بإجراء، لذلك لا يُمكن حذفها");
const QString DeleteQuestion = QStringLiteral("هل أنت متأكد من حذف الوثيقة: ");
const QString DeleteErrorTitle = QStringLiteral("خطأ أثناء حذف الوثيقة");
const QString FoldersErrorTitle = QStringLiteral("خطأ أثناء فتح المجلدات");
const QString OpenErrorTitle = QStringLiteral("تعذر فتح الوثيقة");
const QString SaveErrorTitle = QStringLiteral("تعذر حفظ الوثيقة");
const QString NoContentsText = QStringLiteral("محتوى الوثيقة غير موجود");
const QString NoPictureText = QStringLiteral("الملف ليس صورة صالحة: ");
const QString TitleTooLongText = QStringLiteral("العنوان أطول من المسموح: ");
// Limits both the search box and a changed title. The cast to varchar(200) in the Search query
// repeats the number by hand, so the two have to change together.
constexpr int TitleLength = 200;
// Caps the Folder and Latest listings; the Search listing has no cap.
constexpr int ListLimit = 100;

// The columns every listing reads (the contents are read per document).
const QString ListColumns = QStringLiteral(
    "d.DocumentID, d.Title, d.FileName, d.FileTime, d.InsertTime, d.UserID, d.GroupID, d.FolderID, "
    "d.AttachmentDatabase, d.AttachmentID");

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter is routed by the window itself (keyPressEvent).
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Takes the edit flag off the cell, so the text shown stays what was read from the database.
QTableWidgetItem* cellItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Gives -1 when there is no main window; the listings then filter by that number instead of a real
// user.
int loggedInUser()
{
    return fmMain != nullptr ? fmMain->UserID : -1;
}

} // namespace

TfmDocumentsMod::TfmDocumentsMod(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDocumentsMod"));
    setLayoutDirection(Qt::RightToLeft);
    // The query and the folder record are bound to the data module's connection and transaction,
    // so dmData has to exist before a window is made.
    sqDocuments = new FbQuery(dmData->IBConnection1, dmData->SQLTransaction1);
    Folder = new TFolder(dmData->IBConnection1, dmData->SQLTransaction1);
    buildWindow();
}

TfmDocumentsMod::~TfmDocumentsMod()
{
    sqDocuments->close();
    delete sqDocuments;
    delete Folder;
}

void TfmDocumentsMod::buildWindow()
{
    sbClose = new QToolButton(this);
    sbClose->setObjectName(QStringLiteral("sbClose"));
    sbClose->setText(QStringLiteral("X"));
    sbClose->setToolTip(QStringLiteral("إغلاق"));
    sbDocuments = new QToolButton(this);
    sbDocuments->setObjectName(QStringLiteral("sbDocuments"));
    sbDocuments->setText(QStringLiteral("الوثائق"));
    sbFolders = new QToolButton(this);
    sbFolders->setObjectName(QStringLiteral("sbFolders"));
    sbFolders->setText(QStringLiteral("المجلدات"));
    for (QToolButton* b : {sbDocuments, sbFolders}) {
        b->setCheckable(true);
        // Auto-exclusive buttons under one parent act like radio buttons: checking one unchecks
        // the other. The close button shares the parent but is not part of the pair.
        b->setAutoExclusive(true);
        b->setAutoRaise(true);
    }
    sbDocuments->setChecked(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The tool buttons above choose the page, so the tabs themselves stay out of sight.
    PageControl1->tabBar()->hide();

    // The documents page.
    tsDocuments = new QWidget;
    tsDocuments->setObjectName(QStringLiteral("tsDocuments"));
    laTitle = plainLabel(tsDocuments, QStringLiteral("laTitle"), LooseTitle);
    laLocationTitle = plainLabel(tsDocuments, QStringLiteral("laLocationTitle"), QStringLiteral("الموقع"));
    laLocation = plainLabel(tsDocuments, QStringLiteral("laLocation"));
    laDocumentSearch = plainLabel(tsDocuments, QStringLiteral("laDocumentSearch"), QStringLiteral("بحث"));
    edSearch = edit(tsDocuments, "edSearch");
    edSearch->setMaxLength(TitleLength);
    bbSearch = button(tsDocuments, "bbSearch", QStringLiteral("بحث"));
    bbLast = button(tsDocuments, "bbLast", QStringLiteral("الوثائق اﻹخيرة"));
    DBGrid1 = new QTableWidget(0, ColumnCount, tsDocuments);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("رقم الوثيقة"), QStringLiteral("العنوان"),
                                        QStringLiteral("إسم الملف"), QStringLiteral("تاريخ الملف"),
                                        QStringLiteral("تاريخ اﻹضافة")});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setSectionResizeMode(ColTitle, QHeaderView::Stretch);
    // The times are read whole.
    for (int column : {ColFileTime, ColInsertTime})
        DBGrid1->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    bbAddDoc = button(tsDocuments, "bbAddDoc", QStringLiteral("إضافة"));
    bbOpen = button(tsDocuments, "bbOpen", QStringLiteral("فتح"));
    bbOpenForPrint = button(tsDocuments, "bbOpenForPrint", QStringLiteral("للطباعة"));
    bbSaveAs = button(tsDocuments, "bbSaveAs", QStringLiteral("حفظ"));
    bbModify = button(tsDocuments, "bbModify", QStringLiteral("تعديل"));
    bbDelete = button(tsDocuments, "bbDelete", QStringLiteral("حذف"));
    bbSelect = button(tsDocuments, "bbSelect", QStringLiteral("إختيار"));
    bbCancel = button(tsDocuments, "bbCancel", QStringLiteral("إلغاء"));
    // Hidden until Open knows whether the window serves as a picker.
    bbSelect->setVisible(false);
    bbCancel->setVisible(false);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(laTitle);
    titleRow->addStretch();
    titleRow->addWidget(laLocationTitle);
    titleRow->addWidget(laLocation);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(laDocumentSearch);
    searchRow->addWidget(edSearch, 1);
    searchRow->addWidget(bbSearch);
    searchRow->addWidget(bbLast);
    auto* buttonRow = new QHBoxLayout;
    for (QPushButton* b : {bbAddDoc, bbOpen, bbOpenForPrint, bbSaveAs, bbModify, bbDelete})
        buttonRow->addWidget(b);
    buttonRow->addStretch();
    buttonRow->addWidget(bbSelect);
    buttonRow->addWidget(bbCancel);
    auto* documentsLayout = new QVBoxLayout(tsDocuments);
    documentsLayout->addLayout(titleRow);
    documentsLayout->addLayout(searchRow);
    documentsLayout->addWidget(DBGrid1, 1);
    documentsLayout->addLayout(buttonRow);
    PageControl1->addTab(tsDocuments, QStringLiteral("الوثائق"));

    // The folders page.
    tsFolders = new QWidget;
    tsFolders->setObjectName(QStringLiteral("tsFolders"));
    sgFolders = new QTableWidget(0, 3, tsFolders);
    sgFolders->setObjectName(QStringLiteral("sgFolders"));
    sgFolders->setHorizontalHeaderLabels({QStringLiteral("رقم مسلسل"), QStringLiteral("العنوان"), QStringLiteral("الموقع")});
    sgFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFolders->verticalHeader()->hide();
    sgFolders->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    edSearchFolder = edit(tsFolders, "edSearchFolder");
    edSearchFolder->setMaxLength(TFolder::FolderNameLength);
    edLocationSearch = edit(tsFolders, "edLocationSearch");
    edLocationSearch->setMaxLength(TFolder::LocationLength);
    bbSearchFolder = button(tsFolders, "bbSearchFolder", QStringLiteral("بحث"));
    bblastFolders = button(tsFolders, "bblastFolders", QStringLiteral("المُجلدات اﻷخيرة"));
    bbAddFolder = button(tsFolders, "bbAddFolder", QStringLiteral("إضافة"));
    bbBrowse = button(tsFolders, "bbBrowse", QStringLiteral("استعراض"));
    auto* folderSearch = new QGridLayout;
    folderSearch->addWidget(plainLabel(QStringLiteral("بحث بالعنوان"), tsFolders), 0, 0);
    folderSearch->addWidget(edSearchFolder, 0, 1);
    folderSearch->addWidget(plainLabel(QStringLiteral("بحث بالموقع"), tsFolders), 1, 0);
    folderSearch->addWidget(edLocationSearch, 1, 1);
    folderSearch->addWidget(bbSearchFolder, 0, 2);
    folderSearch->addWidget(bblastFolders, 1, 2);
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(bbAddFolder);
    folderButtons->addWidget(bbBrowse);
    folderButtons->addStretch();
    auto* foldersLayout = new QVBoxLayout(tsFolders);
    foldersLayout->addLayout(folderSearch);
    foldersLayout->addWidget(sgFolders, 1);
    foldersLayout->addLayout(folderButtons);
    PageControl1->addTab(tsFolders, QStringLiteral("المجلدات"));

    auto* top = new QHBoxLayout;
    top->addWidget(sbDocuments);
    top->addWidget(sbFolders);
    top->addStretch();
    top->addWidget(sbClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    // The signals are connected last. Adding the first tab already changes the current page, and
    // the handlers reach for widgets of both pages, so an earlier connection could run them on a
    // half-built window.
    connect(sbClose, &QToolButton::clicked, this, &TfmDocumentsMod::sbCloseClick);
    connect(sbDocuments, &QToolButton::clicked, this, &TfmDocumentsMod::sbDocumentsClick);
    connect(sbFolders, &QToolButton::clicked, this, &TfmDocumentsMod::sbFoldersClick);
    connect(bbSearch, &QPushButton::clicked, this, &TfmDocumentsMod::bbSearchClick);
    // The filter sees Enter before the box does; see eventFilter.
    edSearch->installEventFilter(this);
    connect(bbLast, &QPushButton::clicked, this, &TfmDocumentsMod::bbLastClick);
    connect(bbAddDoc, &QPushButton::clicked, this, &TfmDocumentsMod::bbAddDocClick);
    connect(bbOpen, &QPushButton::clicked, this, &TfmDocumentsMod::bbOpenClick);
    connect(bbOpenForPrint, &QPushButton::clicked, this, &TfmDocumentsMod::bbOpenForPrintClick);
    connect(bbSaveAs, &QPushButton::clicked, this, &TfmDocumentsMod::bbSaveAsClick);
    connect(bbModify, &QPushButton::clicked, this, &TfmDocumentsMod::bbModifyClick);
    connect(bbDelete, &QPushButton::clicked, this, &TfmDocumentsMod::bbDeleteClick);
    connect(bbSelect, &QPushButton::clicked, this, &TfmDocumentsMod::bbSelectClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { bbOpenClick(); });
    // Each move to another cell refreshes the buttons that depend on the current row.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { afterScroll(); });
    // Listening to the page change instead of the button reloads the folders however the page was
    // reached.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == tsFolders)
            tsFoldersEnter();
    });
    connect(bblastFolders, &QPushButton::clicked, this, &TfmDocumentsMod::bblastFoldersClick);
    connect(bbSearchFolder, &QPushButton::clicked, this, &TfmDocumentsMod::bbSearchFolderClick);
    edSearchFolder->installEventFilter(this);
    edLocationSearch->installEventFilter(this);
    connect(bbBrowse, &QPushButton::clicked, this, [this] { bbBrowseClick(); });
    connect(sgFolders, &QTableWidget::cellDoubleClicked, this, [this] { bbBrowseClick(); });
    connect(bbAddFolder, &QPushButton::clicked, this, &TfmDocumentsMod::bbAddFolderClick);
}

// The silent form of the permission test, used to show or enable buttons. The handlers that change
// data call HasRight again when they are clicked.
bool TfmDocumentsMod::canWrite() const
{
    return fmMain != nullptr && fmMain->Security != nullptr && fmMain->Security->CanUseDoc();
}

// Tests against m_rows, not the grid, because the handlers index that list. Grid row r and
// m_rows[r] must describe the same document, so the grid may not be sorted or filtered on its own.
// An empty grid has current row -1 and fails the test.
bool TfmDocumentsMod::hasRow() const
{
    return DBGrid1->currentRow() >= 0 && DBGrid1->currentRow() < m_rows.size();
}

int TfmDocumentsMod::CurrentDocumentID() const
{
    if (!hasRow())
        return -1;
    return m_rows.at(DBGrid1->currentRow()).DocumentID;
}

// Sets the window up for one use and may be called again on an open window. Open(57, true, -1)
// makes a picker whose list holds just document 57, provided it lies in no folder; Open(-1, false,
// 12) lists folder 12. When a folder is given, the document number does not narrow the list.
void TfmDocumentsMod::Open(int DocumentID, bool ASelectMode, int AFolderID)
{
    dmData->CopyLoginToAttachments();
    // Has to be set before the listing below, which reads it for the query and the caption. It
    // also tells bbAddDocClick where a new document belongs.
    FolderID = AFolderID;
    SelectMode = ASelectMode;
    PageControl1->tabBar()->hide();
    bbSelect->setVisible(SelectMode);
    bbCancel->setVisible(SelectMode);
    // A window that is opened as no picker frees itself when it is closed; a
    // picker is freed by its caller after reading the choice, also when it
    // was reopened as a plain list (after adding a document).
    if (!m_opened)
        setAttribute(Qt::WA_DeleteOnClose, !SelectMode);
    m_opened = true;
    // Ends the shared transaction, so the listing runs in a new one and can show rows that others
    // have committed meanwhile. Pending work of any other window on that transaction is committed
    // too.
    dmData->Commit();
    FolderMode = FolderID != -1;
    listDocuments(FolderMode ? Listing::Folder : Listing::Latest, DocumentID);
    bbAddDoc->setVisible(canWrite());
    bbAddFolder->setVisible(canWrite());
    afterScroll();
    LoadFolders();
    RecordActivity(QStringLiteral("documents"));
}

// Builds the query for one kind of listing, runs it and fills the grid. It does not commit;
// callers that need fresh data commit first.
void TfmDocumentsMod::listDocuments(Listing How, int DocumentID)
{
    // The kind and the filter are remembered so that ReopenList can repeat this listing.
    m_listing = How;
    m_documentFilter = DocumentID;
    sqDocuments->close();
    // The three queries use different parameters. Without the clearing, a value such as FolderID
    // would linger into a query that has no place for it.
    sqDocuments->clearParams();
    const int userID = loggedInUser();
    laLocation->setVisible(false);
    laLocationTitle->setVisible(false);
    switch (How) {
    // Membership is tested with exists instead of a join, so a document comes back once however
    // many rows match in UserGroups.
    case Listing::Folder: {
        // The folder's documents, oldest first, for members of its group.
        sqDocuments->setSql(QStringLiteral("select first %1 ").arg(ListLimit) + ListColumns + QStringLiteral(
                                " from Documents d where d.FolderID = :FolderID and exists (select 1 from Folders f "
                                "inner join UserGroups ug on ug.GroupID = f.GroupID where f.FolderID = d.FolderID "
                                "and ug.UserID = :UserID) order by d.DocumentID"));
        sqDocuments->setParam(QStringLiteral("FolderID"), FolderID);
        sqDocuments->setParam(QStringLiteral("UserID"), userID);
        TFolderInfo info;
        if (Folder->GetFolder(FolderID, info)) {
            laTitle->setText(FolderTitlePrefix + info.FolderName);
            laLocation->setText(info.Location);
        }
        laLocation->setVisible(true);
        laLocationTitle->setVisible(true);
        break;
    }
    // Documents outside every folder whose group the user belongs to, newest number first. A
    // document number narrows this to one row but does not lift the group condition.
    case Listing::Latest:
        laTitle->setText(LooseTitle);
        sqDocuments->setSql(QStringLiteral("select first %1 ").arg(ListLimit) + ListColumns + QStringLiteral(
                                " from Documents d where d.FolderID is null and d.GroupID in (select ug.GroupID "
                                "from UserGroups ug where ug.UserID = :UserID)")
                            + (DocumentID != -1 ? QStringLiteral(" and d.DocumentID = :DocumentID") : QString())
                            + QStringLiteral(" order by d.DocumentID desc"));
        sqDocuments->setParam(QStringLiteral("UserID"), userID);
        // The parameter may be set only when its placeholder was put into the text above, so the
        // two conditions must stay the same.
        if (DocumentID != -1)
            sqDocuments->setParam(QStringLiteral("DocumentID"), DocumentID);
        break;
    // Searches titles in and out of folders. Both sides are lowered, so "Tax" finds "Income TAX
    // 2019"; position compares plain text, so "50%" finds only titles that contain those three
    // characters. The exists test keeps a document single when its author shares several groups
    // with the user.
    case Listing::Search:
        laTitle->setText(LooseTitle);
        // Documents of no known author, or of an author who shares a group
        // with the user; the text is taken literally.
        sqDocuments->setSql(QStringLiteral("select ") + ListColumns + QStringLiteral(
                                " from Documents d where (d.UserID is null or exists (select 1 from UserGroups mine "
                                "inner join UserGroups theirs on theirs.GroupID = mine.GroupID where mine.UserID = "
                                ":UserID and theirs.UserID = d.UserID)) and position(lower(cast(:Text as "
                                "varchar(200))), lower(d.Title)) > 0 order by d.DocumentID desc"));
        sqDocuments->setParam(QStringLiteral("UserID"), userID);
        sqDocuments->setParam(QStringLiteral("Text"), m_searchText);
        break;
    }
    try {
        sqDocuments->open();
    } catch (const std::exception& e) {
        // Closing the failed query makes fillGrid see no result and empty the grid. Otherwise rows
        // of the previous listing would stay under the new caption, still open to editing and
        // deletion.
        sqDocuments->close();
        fillGrid();
        ShowDocumentsError(OpenErrorTitle, ExceptionText(e));
        return;
    }
    fillGrid();
}

// Repeats the last listing after a change, with the same filter, folder and search text. The
// commit comes first so that the query starts in a new transaction. The first row becomes current
// again, not the one that was.
void TfmDocumentsMod::ReopenList()
{
    dmData->Commit();
    listDocuments(m_listing, m_documentFilter);
}

void TfmDocumentsMod::fillGrid()
{
    // The rows are kept apart from the query: a commit elsewhere closes the
    // query, and the list stays usable.
    m_rows.clear();
    // A closed query is a valid case and leaves both the list and the grid empty.
    if (sqDocuments->isOpen()) {
        for (sqDocuments->first(); !sqDocuments->eof(); sqDocuments->next()) {
            DocumentRow row;
            row.DocumentID = sqDocuments->field(QStringLiteral("DocumentID")).asInteger();
            row.Title = sqDocuments->field(QStringLiteral("Title")).asString();
            row.FileName = sqDocuments->field(QStringLiteral("FileName")).asString();
            // The times are kept as variants so that a database null survives; it is shown below
            // as an empty cell, not as some date.
            row.FileTime = sqDocuments->field(QStringLiteral("FileTime")).value();
            row.InsertTime = sqDocuments->field(QStringLiteral("InsertTime")).value();
            const FbField attachment = sqDocuments->field(QStringLiteral("AttachmentID"));
            // A null attachment number becomes 0, so one value stands for contents that lie in the
            // Documents row itself. bbOpenClick relies on it.
            row.AttachmentID = attachment.isNull() ? 0 : attachment.asInteger();
            row.AttachmentDatabase = sqDocuments->field(QStringLiteral("AttachmentDatabase")).asString().trimmed();
            m_rows.append(row);
        }
        sqDocuments->first();
    }
    // While the grid is rebuilt its signals would run afterScroll on half-filled rows. They stay
    // blocked to the end of the method, which is why afterScroll is called by hand below.
    const QSignalBlocker blocker(DBGrid1);
    // Going through zero rows discards the old items and the old current row before the new ones
    // are set.
    DBGrid1->setRowCount(0);
    DBGrid1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const DocumentRow& row = m_rows.at(r);
        DBGrid1->setItem(r, ColDocumentID, cellItem(QString::number(row.DocumentID)));
        DBGrid1->setItem(r, ColTitle, cellItem(row.Title));
        DBGrid1->setItem(r, ColFileName, cellItem(row.FileName));
        DBGrid1->setItem(r, ColFileTime,
                         cellItem(row.FileTime.isNull() ? QString() : FormatDateAndTime(row.FileTime.toDateTime())));
        DBGrid1->setItem(r, ColInsertTime,
                         cellItem(row.InsertTime.isNull() ? QString() : FormatDateAndTime(row.InsertTime.toDateTime())));
    }
    // A list with rows always starts with a current row, so the buttons work without a click. An
    // empty one keeps -1, which hasRow reports as no row.
    if (!m_rows.isEmpty())
        DBGrid1->setCurrentCell(0, ColTitle);
    afterScroll();
}

// Two separate rules: without a row the buttons disappear, and without the right to write they are
// visible but disabled. A reader who stands on a document therefore sees both greyed out.
void TfmDocumentsMod::afterScroll()
{
    const bool rows = hasRow();
    bbDelete->setVisible(rows);
    bbModify->setVisible(rows);
    bbDelete->setEnabled(canWrite());
    bbModify->setEnabled(canWrite());
}

void TfmDocumentsMod::bbLastClick()
{
    laTitle->setText(LooseTitle);
    laLocation->setVisible(false);
    dmData->Commit();
    // In a folder window the button returns to the folder's own list, not to the documents without
    // folders.
    if (FolderMode)
        listDocuments(Listing::Folder);
    else
        listDocuments(Listing::Latest);
}

void TfmDocumentsMod::bbSearchClick()
{
    laTitle->setText(LooseTitle);
    laLocation->setVisible(false);
    const QString text = edSearch->text();
    // A blank search means the plain list, so clearing the box and searching again is a way back
    // to it.
    if (text.trimmed().isEmpty()) {
        bbLastClick();
        return;
    }
    // Kept apart from the box so that ReopenList repeats the search that was run, even if the box
    // has been edited since. The text is not trimmed: blanks at its ends are part of what is
    // searched for.
    m_searchText = text;
    listDocuments(Listing::Search);
}

void TfmDocumentsMod::bbModifyClick()
{
    if (!hasRow())
        return;
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    // The number is taken before the prompt, so the new title goes to this document even if the
    // current row changes while the prompt is open.
    const int id = CurrentDocumentID();
    QString title = currentRow().Title;
    if (!prompts().inputText(this, ModifyCaption, ModifyPrompt, title))
        return;
    // The length counts QString's 16-bit units: 200 pass and 201 are refused. Nothing has been
    // written at this point, so returning is enough.
    if (title.size() > TitleLength) {
        ShowDocumentsError(ModifyErrorTitle, TitleTooLongText + QString::number(TitleLength));
        return;
    }
    if (!dmData->SetDocumentTitle(id, title)) {
        ShowDocumentsError(ModifyErrorTitle, dmData->LastError);
        return;
    }
    dmData->Commit();
    ReopenList();
}

void TfmDocumentsMod::bbDeleteClick()
{
    if (!hasRow())
        return;
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    // The number and the name are taken once, so the question and the deletion concern the same
    // document.
    const int id = CurrentDocumentID();
    const QString fileName = currentRow().FileName;
    bool linked = false;
    try {
        // This call can throw, while DeleteDocument reports its failure through its result and
        // LastError. If the links cannot be read the method stops, so a document of unknown state
        // is not deleted.
        linked = dmData->IsDocumentLinked(id);
    } catch (const std::exception& e) {
        ShowDocumentsError(DeleteErrorTitle, ExceptionText(e));
        return;
    }
    if (linked) {
        prompts().message(this, ApplicationTitle::get(), LinkedText, Prompts::Icon::Warning);
        return;
    }
    if (!prompts().question(this, ApplicationTitle::get(), DeleteQuestion + fileName))
        return;
    if (!dmData->DeleteDocument(id)) {
        ShowDocumentsError(DeleteErrorTitle, dmData->LastError);
        return;
    }
    dmData->Commit();
    // Goes back through the search so that the box still governs the list. In a folder window the
    // box is hidden and empty, so this ends in bbLastClick and lists the folder again.
    bbSearchClick();
}

void TfmDocumentsMod::bbAddDocClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    if (fmNewDocument == nullptr)
        return;
    // The folder goes along as the new document's place; outside a folder window it is -1.
    fmNewDocument->Execute(QString(), FolderID);
    // Reopens as a plain list, without a document filter. A picker loses its Select and Cancel
    // buttons here, because SelectMode becomes false.
    Open(-1, false, FolderID);
}

// Judges by the name alone, using what follows the last dot: "scan.JPG " counts as an image,
// "scan.png.pdf" does not. Whether the bytes really form a picture shows only when they are
// loaded.
bool TfmDocumentsMod::isImage(const QString& FileName) const
{
    const QString suffix = QFileInfo(FileName.trimmed()).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png");
}

// Reads the contents of the current document. No value means that the row is gone, which differs
// from a row with empty contents. Database errors are thrown, so callers need a try block around
// it or around their own caller.
std::optional<QByteArray> TfmDocumentsMod::currentContents()
{
    const int id = CurrentDocumentID();
    // A query of its own, so that the listing's query keeps its text, parameters and position.
    FbQuery row(dmData->IBConnection1, dmData->SQLTransaction1);
    row.setSql(QStringLiteral("select AttachmentID, AttachmentDatabase, Contents, InsertTime from Documents "
                              "where DocumentID = :DocumentID"));
    row.setParam(QStringLiteral("DocumentID"), id);
    row.open();
    if (row.isEmpty())
        return std::nullopt;
    // Contents still inline: no attachment, or attachment 0.
    const FbField attachment = row.field(QStringLiteral("AttachmentID"));
    if (attachment.isNull() || attachment.asInteger() == 0)
        return row.field(QStringLiteral("Contents")).asBlob();
    // The contents lie in an attachment. The row is handed over still open, with its attachment
    // number, database and insertion time already selected.
    return dmData->OpenDocumentContents(row);
}

void TfmDocumentsMod::bbOpenClick()
{
    if (!hasRow())
        return;
    const QString fileName = currentRow().FileName;
    // Files other than images have no viewer here and take the same path as the print button.
    if (!isImage(fileName)) {
        bbOpenForPrintClick();
        return;
    }
    // A copy of the row, so the viewer is set up with the values from the moment of the click,
    // even if the list is refilled.
    const DocumentRow document = currentRow();
    const bool isInline = document.AttachmentID == 0;
    QImage picture;
    try {
        const std::optional<QByteArray> contents = currentContents();
        if (!contents) {
            ShowDocumentsError(OpenErrorTitle, NoContentsText);
            return;
        }
        // The format is recognised from the bytes, not from the suffix. A text file named "a.png"
        // gets this far and is refused here.
        if (!picture.loadFromData(*contents)) {
            ShowDocumentsError(OpenErrorTitle, NoPictureText + fileName);
            return;
        }
    } catch (const std::exception& e) {
        ShowDocumentsError(OpenErrorTitle, ExceptionText(e));
        return;
    }
    // Made only once the picture is decoded, so a failure leaves no empty window behind. It has no
    // parent, so it is not destroyed together with this window.
    auto* viewer = new TfmImageForm(nullptr);
    viewer->Setup(document.DocumentID, isInline, document.AttachmentID, this, document.InsertTime.toDateTime(),
                  fileName, document.AttachmentDatabase);
    viewer->SetPicture(picture);
    viewer->FitToScreen();
    viewer->show();
}

// Shows the picture in the print preview. It catches nothing itself; errors from reading the
// contents go up to bbOpenForPrintClick.
void TfmDocumentsMod::printImage()
{
    // One viewer is made at the first use and serves later prints as well; each call replaces its
    // picture.
    if (fmImageViewer == nullptr)
        fmImageViewer = new TfmImageViewer(nullptr);
    QImage picture;
    QString error;
    {
        // The inner block limits the busy cursor to reading and decoding. Messages and the preview
        // come after it, which is why the error is only noted here.
        BusyCursor busy;
        const std::optional<QByteArray> contents = currentContents();
        if (!contents)
            error = NoContentsText;
        else if (!picture.loadFromData(*contents))
            error = NoPictureText + currentRow().FileName;
    }
    if (!error.isEmpty()) {
        ShowDocumentsError(OpenErrorTitle, error);
        return;
    }
    fmImageViewer->SetPicture(picture);
    fmImageViewer->Preview();
}

void TfmDocumentsMod::bbOpenForPrintClick()
{
    if (!hasRow())
        return;
    const QString fileName = currentRow().FileName;
    const int id = CurrentDocumentID();
    try {
        if (isImage(fileName)) {
            printImage();
            return;
        }
        // Declared outside the busy block so that the result outlives it and the message appears
        // with the normal cursor.
        QString error;
        bool opened = false;
        {
            BusyCursor busy;
            const std::optional<QByteArray> contents = currentContents();
            if (!contents) {
                error = NoContentsText;
            } else {
                // Hands over a copy of the contents to be opened under the document's name and
                // number. On failure the reason comes back in error and is shown below.
                opened = DocumentOpener::OpenCopy(*contents, fileName, id, error);
            }
        }
        if (!opened)
            ShowDocumentsError(OpenErrorTitle, error);
    } catch (const std::exception& e) {
        ShowDocumentsError(OpenErrorTitle, ExceptionText(e));
    }
}

void TfmDocumentsMod::bbSaveAsClick()
{
    if (!hasRow())
        return;
    const QString fileName = currentRow().FileName;
    // The path is asked for before the contents are read, so a cancelled save costs no database
    // read.
    const QString path = prompts().saveFile(this, ApplicationTitle::get(), DocumentOpener::CopyName(fileName, CurrentDocumentID()),
                                            QString());
    if (path.isEmpty())
        return;
    try {
        const std::optional<QByteArray> contents = currentContents();
        if (!contents) {
            ShowDocumentsError(SaveErrorTitle, NoContentsText);
            return;
        }
        // Whole or not at all: a full disk leaves a file of that name as it was.
        QString error;
        if (!SafeFile::writeWhole(path, *contents, &error)) {
            ShowDocumentsError(SaveErrorTitle, error);
            return;
        }
    } catch (const std::exception& e) {
        ShowDocumentsError(SaveErrorTitle, ExceptionText(e));
    }
}

void TfmDocumentsMod::bbSelectClick()
{
    if (!hasRow())
        return;
    // Set before accept(), because the caller reads the choice once the dialog has ended.
    SelectedDocumentID = CurrentDocumentID();
    accept();
}

void TfmDocumentsMod::sbDocumentsClick()
{
    // A click has already checked the button, but bbBrowseClick calls this method directly, and
    // then the button must be brought into line with the page.
    sbDocuments->setChecked(true);
    PageControl1->setCurrentWidget(tsDocuments);
}

void TfmDocumentsMod::sbFoldersClick()
{
    sbFolders->setChecked(true);
    // The page change triggers the reload of the folders. If the page is already current no signal
    // is sent, and the list stays as it is.
    PageControl1->setCurrentWidget(tsFolders);
}

void TfmDocumentsMod::tsFoldersEnter()
{
    LoadFolders();
}

void TfmDocumentsMod::LoadFolders()
{
    TFolders folders;
    if (!Folder->GetFolders(loggedInUser(), folders))
        ShowDocumentsError(FoldersErrorTitle, Folder->GetLastError());
    FillFolders(folders);
}

void TfmDocumentsMod::FillFolders(const TFolders& Folders)
{
    sgFolders->setRowCount(0);
    sgFolders->setRowCount(int(Folders.size()));
    for (int r = 0; r < Folders.size(); ++r) {
        // The first column doubles as the key: bbBrowseClick turns this text back into the
        // folder's number, so it must stay a plain integer without formatting.
        sgFolders->setItem(r, 0, cellItem(QString::number(Folders.at(r).FolderID)));
        sgFolders->setItem(r, 1, cellItem(Folders.at(r).FolderName));
        sgFolders->setItem(r, 2, cellItem(Folders.at(r).Location));
    }
}

void TfmDocumentsMod::bblastFoldersClick()
{
    // Both boxes are emptied so that they do not suggest a filter on the full list.
    edSearchFolder->clear();
    edLocationSearch->clear();
    LoadFolders();
}

void TfmDocumentsMod::bbSearchFolderClick()
{
    const QString title = edSearchFolder->text().trimmed();
    const QString location = edLocationSearch->text().trimmed();
    if (title.isEmpty() && location.isEmpty()) {
        bblastFoldersClick();
        return;
    }
    TFolders folders;
    bool found;
    // Only one condition is used, and the title wins. With "tax" and "1-10" entered, the search
    // goes by name for "tax" and the location box is cleared to show that it played no part.
    if (!title.isEmpty()) {
        edLocationSearch->clear();
        found = Folder->SearchByName(loggedInUser(), title, folders);
    } else {
        found = Folder->SearchByLocation(loggedInUser(), location, folders);
    }
    // found tells whether the query ran, not whether anything matched. A failed search empties the
    // grid, so that the previous folders do not pass for its result.
    FillFolders(found ? folders : TFolders());
}

// Opens the selected folder in a window of its own and returns that window, or null when no usable
// row is selected.
TfmDocumentsMod* TfmDocumentsMod::bbBrowseClick()
{
    const int row = sgFolders->currentRow();
    if (row < 0 || row >= sgFolders->rowCount() || sgFolders->item(row, 0) == nullptr)
        return nullptr;
    const int id = sgFolders->item(row, 0)->text().toInt();
    // Without a parent, and opened below as no picker, so it frees itself when closed. A caller
    // must not keep the returned pointer beyond that.
    auto* window = new TfmDocumentsMod(nullptr);
    window->Open(-1, false, id);
    window->setWindowTitle(FolderCaptionPrefix + sgFolders->item(row, 1)->text());
    window->setSizeGripEnabled(true);
    window->sbDocuments->setVisible(true);
    window->sbDocumentsClick();
    // A folder window stays on its own documents: the way to the folders page and the search
    // controls are taken away.
    for (QWidget* w : std::initializer_list<QWidget*>{window->sbFolders, window->edSearch, window->bbSearch,
                                                       window->bbLast, window->laDocumentSearch})
        w->setVisible(false);
    window->PageControl1->tabBar()->hide();
    window->resize(800, 500);
    // Centres by subtracting half the window from the middle of the screen, so the resize must
    // come first. On a 1920 by 1080 screen at the origin, (959, 539) minus (399, 249) gives (560,
    // 290).
    if (const QScreen* screen = QApplication::primaryScreen())
        window->move(screen->geometry().center() - window->rect().center());
    window->setLayoutDirection(Qt::RightToLeft);
    window->show();
    return window;
}

void TfmDocumentsMod::bbAddFolderClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    auto* dialog = new TfmAddFolder(nullptr);
    // Registered before Execute, which may already close the dialog; its destructor clears the
    // pointer later. Execute does not wait for the user, so a new folder appears in this window
    // only when the folders are next listed.
    fmAddFolder = dialog;
    dialog->Execute();
}

void TfmDocumentsMod::sbCloseClick()
{
    close();
}

void TfmDocumentsMod::closeEvent(QCloseEvent* event)
{
    // A closed window is not necessarily deleted, so the cursor is released here and not left to
    // the destructor.
    sqDocuments->close();
    QDialog::closeEvent(event);
}

void TfmDocumentsMod::keyPressEvent(QKeyEvent* event)
{
    // The module window is no dialog for the keyboard: Escape does not hide
    // it; Enter on the folders page runs the folder search, the page's
    // default button (the search boxes take their own Enter: eventFilter).
    if (event->key() == Qt::Key_Escape && !SelectMode) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // The buttons are not auto-default, so a focused one passes Enter on to the window, and
        // the click is made here. Tool buttons are not covered by this cast.
        if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget())) {
            b->click();
            return;
        }
        if (PageControl1->currentWidget() == tsFolders)
            bbSearchFolderClick();
        // Enter ends here in every case. The base class would go looking for a default button.
        return;
    }
    QDialog::keyPressEvent(event);
}

// Gives the search boxes their own Enter. Returning true stops the event; otherwise the line edit
// would pass it on to keyPressEvent, and on the folders page the search would run twice.
bool TfmDocumentsMod::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edSearch) {
                bbSearchClick();
                return true;
            }
            if (watched == edSearchFolder || watched == edLocationSearch) {
                bbSearchFolderClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
