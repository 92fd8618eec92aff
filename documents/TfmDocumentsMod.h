#pragma once

#include "TFolder.h"
#include "WidgetDeclarations.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QTableWidget>
#include <QVariant>
#include <optional>

class FbQuery;

// The documents module: archived documents loose or in folders, with search,
// open, print, save, retitle and delete, and the folders page. Embedded in
// the main window as a module window; also a folder window of its own, and
// the document picker of other modules:
//
//     auto* picker = new TfmDocumentsMod(nullptr);
//     picker->Open(-1, true, -1);
//     if (picker->exec() == QDialog::Accepted)
//         ... link picker->SelectedDocumentID and commit ...
//     delete picker;
//
// Module and folder windows free themselves when closed; a picker is freed by
// its caller.
class TfmDocumentsMod : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDocumentsMod(QWidget* parent = nullptr);
    ~TfmDocumentsMod() override;

    // Fills the window: DocumentID -1 lists without a document filter,
    // FolderID -1 the loose documents of the user's groups; SelectMode shows
    // the select and cancel buttons. Commits the shared transaction first.
    void Open(int DocumentID, bool SelectMode, int FolderID);
    // Lists again as the list was last filled.
    void ReopenList();

    TFolder* Folder = nullptr;
    bool FolderMode = false;
    int FolderID = -1;
    int SelectedDocumentID = -1;
    bool SelectMode = false;

    // The documents listed; the grid shows its rows in the same order.
    FbQuery* sqDocuments;
    // The DocumentID of the grid's current row; -1 when there is none.
    int CurrentDocumentID() const;

    // Handlers.
    void bbLastClick();
    void bbSearchClick();
    void bbModifyClick();
    void bbDeleteClick();
    void bbAddDocClick();
    void bbOpenClick();
    void bbOpenForPrintClick();
    void bbSaveAsClick();
    void bbSelectClick();
    void sbDocumentsClick();
    void sbFoldersClick();
    void tsFoldersEnter();
    void bblastFoldersClick();
    void bbSearchFolderClick();
    // The folder window of the folders grid's current row; nullptr when no
    // folder row is current.
    TfmDocumentsMod* bbBrowseClick();
    void bbAddFolderClick();
    void sbCloseClick();

    void LoadFolders();
    void FillFolders(const TFolders& Folders);

    // Grid columns.
    enum Column { ColDocumentID, ColTitle, ColFileName, ColFileTime, ColInsertTime, ColumnCount };

    QToolButton* sbClose;
    QToolButton* sbDocuments;
    QToolButton* sbFolders;
    QTabWidget* PageControl1;
    QWidget* tsDocuments;
    QLabel* laTitle;
    QLabel* laLocationTitle;
    QLabel* laLocation;
    QLabel* laDocumentSearch;
    QLineEdit* edSearch;
    QPushButton* bbSearch;
    QPushButton* bbLast;
    QTableWidget* DBGrid1;
    QPushButton* bbAddDoc;
    QPushButton* bbOpen;
    QPushButton* bbOpenForPrint;
    QPushButton* bbSaveAs;
    QPushButton* bbModify;
    QPushButton* bbDelete;
    QPushButton* bbSelect;
    QPushButton* bbCancel;
    QWidget* tsFolders;
    QTableWidget* sgFolders;
    QLineEdit* edSearchFolder;
    QLineEdit* edLocationSearch;
    QPushButton* bbSearchFolder;
    QPushButton* bblastFolders;
    QPushButton* bbAddFolder;
    QPushButton* bbBrowse;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Listing { Latest, Folder, Search };
    void buildWindow();
    void listDocuments(Listing How, int DocumentID = -1);
    void fillGrid();
    void afterScroll();
    bool canWrite() const;
    bool hasRow() const;
    bool isImage(const QString& FileName) const;
    // The bytes of the current document; none when its attachment is gone.
    std::optional<QByteArray> currentContents();
    void printImage();

    // One listed document, as the grid shows it.
    struct DocumentRow
    {
        int DocumentID = -1;
        QString Title;
        QString FileName;
        QVariant FileTime;
        QVariant InsertTime;
        int AttachmentID = 0;   // 0: the contents are inline
        QString AttachmentDatabase;
    };
    DocumentRow currentRow() const { return hasRow() ? m_rows.at(DBGrid1->currentRow()) : DocumentRow(); }

    QList<DocumentRow> m_rows;
    bool m_opened = false;
    Listing m_listing = Listing::Latest;
    int m_documentFilter = -1;
    QString m_searchText;
};
