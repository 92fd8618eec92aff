/*
 * Lets the user gather a title, a location, a group and a list of files, and stores them as one
 * folder with a document per file. Execute clears the file list, has the group settled and shows
 * the dialog; the add and delete buttons then edit the grid, which is the only place the chosen
 * files are kept. Saving first commits whatever is pending in the shared transaction, then writes
 * the folder and its documents through that transaction and ends it with one commit or one
 * rollback. After a rollback the dialog stays open with its entries.
 */
#include "TfmAddFolder.h"

#include "ApplicationTitle.h"
#include "CheckEntryGroups.h"
#include "ColumnLengths.h"
#include "DocumentErrors.h"
#include "ErrorText.h"
#include "FbTransaction.h"
#include "PlainLabel.h"
#include "Prompts.h"
#include "RightCheck.h"
#include "TFolder.h"
#include "TSecurityClass.h"
#include "TdmData.h"
#include "TfmMain.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

// The dialog opened last, or null; the destructor resets it.
TfmAddFolder* fmAddFolder = nullptr;

namespace {

const QString NoTitleText = QStringLiteral("لا بد من كتابة العنوان");
const QString NoFilesText = QStringLiteral("لابد إضافة ملفات");
const QString AddErrorTitle = QStringLiteral("خطأ أثناء إضافة المجلد أو الملفات");
const QString DetailsTooLongText = QStringLiteral("تفاصيل الملف أطول من المسموح: ");

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The details cell takes no more than a document's title holds.
class DetailsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class makes the editor, which for plain text is a line edit. Another kind of editor
    // fails the cast and is returned without a limit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(ColumnLengths::DocumentTitle);
        return editor;
    }
};

} // namespace

TfmAddFolder::TfmAddFolder(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAddFolder"));
    // Deletion is deferred to the event loop, so a method that calls close() can still return
    // normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("إضافة مجلد"));
    setLayoutDirection(Qt::RightToLeft);

    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setMaxLength(TFolder::FolderNameLength);
    edLocation = new QLineEdit(this);
    edLocation->setObjectName(QStringLiteral("edLocation"));
    edLocation->setMaxLength(TFolder::LocationLength);
    edLocation->setPlaceholderText(QStringLiteral("1-10-2"));
    laGroupTitle = plainLabel(this, QStringLiteral("laGroupTitle"), QStringLiteral("المجموعة"));
    cbGroups = new QComboBox(this);
    cbGroups->setObjectName(QStringLiteral("cbGroups"));
    sgFiles = new QTableWidget(0, 3, this);
    sgFiles->setObjectName(QStringLiteral("sgFiles"));
    sgFiles->setHorizontalHeaderLabels({QStringLiteral("File name"), QStringLiteral("الملف"), QStringLiteral("تفاصيل")});
    sgFiles->setColumnHidden(ColPath, true);
    sgFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFiles->verticalHeader()->hide();
    sgFiles->horizontalHeader()->setSectionResizeMode(ColDetails, QHeaderView::Stretch);
    // A view does not take ownership of its delegate; the grid is passed as parent so that the
    // delegate is freed with it.
    sgFiles->setItemDelegateForColumn(ColDetails, new DetailsDelegate(sgFiles));
    bbAdd = button(this, "bbAdd", QStringLiteral("إضافة"));
    bbDelete = button(this, "bbDelete", QStringLiteral("حذف"));
    bbAddFolder = button(this, "bbAddFolder", QStringLiteral("إضافة"));
    bbCancel = button(this, "bbCancel", QStringLiteral("إلغاء"));

    auto* grid = new QGridLayout;
    grid->addWidget(plainLabel(QStringLiteral("العنوان"), this), 0, 0);
    grid->addWidget(edTitle, 0, 1);
    grid->addWidget(plainLabel(QStringLiteral("الموقع"), this), 1, 0);
    grid->addWidget(edLocation, 1, 1);
    grid->addWidget(laGroupTitle, 2, 0);
    grid->addWidget(cbGroups, 2, 1);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(bbAdd);
    fileButtons->addWidget(bbDelete);
    fileButtons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bbAddFolder);
    bottom->addWidget(bbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(fileButtons);
    layout->addWidget(sgFiles, 1);
    layout->addLayout(bottom);

    connect(bbAdd, &QPushButton::clicked, this, &TfmAddFolder::bbAddClick);
    connect(bbDelete, &QPushButton::clicked, this, &TfmAddFolder::bbDeleteClick);
    connect(bbAddFolder, &QPushButton::clicked, this, &TfmAddFolder::bbAddFolderClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::close);
}

TfmAddFolder::~TfmAddFolder()
{
    // A second dialog may have replaced this one in the pointer while both were open. Closing the
    // older one must not clear the pointer to the newer.
    if (fmAddFolder == this)
        fmAddFolder = nullptr;
}

void TfmAddFolder::Execute()
{
    sgFiles->setRowCount(0);
    const int userID = fmMain != nullptr ? fmMain->UserID : -1;
    // The outcome is kept in SingleGroup, Groups and GroupID, which bbAddFolderClick reads when it
    // saves. A refusal closes the dialog before it was ever shown, which still frees it.
    if (!CheckEntryGroups(userID, laGroupTitle, cbGroups, SingleGroup, Groups, GroupID)) {
        close();
        return;
    }
    show();
}

bool TfmAddFolder::Validate()
{
    // Blanks alone do not count as a title. The trimmed text serves for this test only; saving
    // passes the title as it was typed.
    if (edTitle->text().trimmed().isEmpty()) {
        prompts().message(this, ApplicationTitle::get(), NoTitleText, Prompts::Icon::Warning);
        return false;
    }
    if (sgFiles->rowCount() == 0) {
        prompts().message(this, ApplicationTitle::get(), NoFilesText, Prompts::Icon::Warning);
        return false;
    }
    return true;
}

void TfmAddFolder::bbAddClick()
{
    const QString path = prompts().openFile(this, windowTitle(), QString(), QString());
    if (path.isEmpty())
        return;
    const int row = sgFiles->rowCount();
    sgFiles->insertRow(row);
    auto* pathItem = new QTableWidgetItem(path);
    // The path and the name are fixed once the file is chosen. Only the details cell stays
    // editable.
    pathItem->setFlags(pathItem->flags() & ~Qt::ItemIsEditable);
    auto* nameItem = new QTableWidgetItem(QFileInfo(path).fileName());
    nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
    sgFiles->setItem(row, ColPath, pathItem);
    sgFiles->setItem(row, ColName, nameItem);
    sgFiles->setItem(row, ColDetails, new QTableWidgetItem(QString()));
    sgFiles->setCurrentCell(row, ColDetails);
}

void TfmAddFolder::bbDeleteClick()
{
    const int row = sgFiles->currentRow();
    // With no current cell the row is -1, and the click does nothing.
    if (row >= 0 && row < sgFiles->rowCount())
        sgFiles->removeRow(row);
}

void TfmAddFolder::bbAddFolderClick()
{
    if (!HasRight(this, {&TSecurityClass::CanUseDoc}))
        return;
    if (!Validate())
        return;
    TFolderInfo info;
    info.FolderName = edTitle->text();
    info.Location = edLocation->text();
    info.UserID = fmMain != nullptr ? fmMain->UserID : -1;
    info.GroupID = GroupID;
    if (!SingleGroup) {
        const int index = cbGroups->currentIndex();
        // The combo box index is used as an index into Groups, so both must keep the same order.
        // With nothing selected the index is -1 and so is the group, which AddFolder refuses as
        // missing.
        info.GroupID = index >= 0 && index < Groups.size() ? Groups.at(index).GroupID : -1;
    }

    // Whatever else is pending in the shared transaction is ended first, so
    // that a failure below undoes the folder and its documents only.
    dmData->Commit();
    // This text decides the outcome: if it is still empty after the block, the work is committed,
    // otherwise it is rolled back.
    QString error;
    try {
        TFolder folder(dmData->IBConnection1, dmData->SQLTransaction1);
        const int folderID = folder.AddFolder(info);
        if (folderID == -1) {
            error = folder.GetLastError();
        } else {
            // The loop also tests the error, so the first file that fails ends it and no later
            // file is tried.
            for (int row = 0; row < sgFiles->rowCount() && error.isEmpty(); ++row) {
                const QString details = sgFiles->item(row, ColDetails) ? sgFiles->item(row, ColDetails)->text() : QString();
                // Blank details give the document the folder's name. In a folder "Leases", a file
                // without details is titled "Leases", and one with "Flat 3" is titled "Flat 3".
                const QString title = details.trimmed().isEmpty() ? info.FolderName : details;
                // The cell editor limits typed details only; this test covers whichever title was
                // chosen, the folder's name included.
                if (title.size() > ColumnLengths::DocumentTitle) {
                    error = DetailsTooLongText + QString::number(ColumnLengths::DocumentTitle);
                    break;
                }
                if (dmData->AddDocument(title, sgFiles->item(row, ColPath)->text(), info.GroupID, folderID) < 0)
                    error = dmData->LastError;
            }
        }
    } catch (const std::exception& e) {
        // An exception joins the ordinary failures here, so that it too reaches the rollback
        // below.
        error = ExceptionText(e);
    }
    if (!error.isEmpty()) {
        // The rollback takes back the new folder together with the documents already added under
        // it. If the third of five files fails, the folder and the first two documents go as well.
        dmData->SQLTransaction1->rollbackQuietly();
        ShowDocumentsError(AddErrorTitle, error);
        return;
    }
    // A single commit for the folder and its files; committing inside the loop would let a later
    // failure leave half a folder.
    dmData->Commit();
    close();
}
