#pragma once

#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QDialog>
#include <QString>

// The add-document dialog: archives one file as a new document and gives its
// DocumentID to the caller, which writes its links and commits.
// One instance lives in fmNewDocument from start-up until the program ends.
class TfmNewDocument : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNewDocument(QWidget* parent = nullptr);
    ~TfmNewDocument() override;

    // Asks for a file, then shows the dialog with Title as the document's
    // details; the new DocumentID, or -1 when nothing was added (the file
    // dialog or the dialog cancelled, or the user has no posting group).
    // FolderID -1: no folder. The Documents row waits for the caller's commit.
    int Execute(const QString& Title, int FolderID);

    // Whether the logged-in user may archive files: the documents module's
    // write right, or the write right of a module that attaches documents.
    static bool MayArchive();

    void bbAddClick();

    QString FileName;
    int FolderID = -1;
    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;
    int DocumentID = -1;

    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QLabel* stFileName;
    QLabel* stDirectory;
    QLineEdit* edTitle;
    QPushButton* bbAdd;
    QPushButton* bbCancel;
};

extern TfmNewDocument* fmNewDocument;
