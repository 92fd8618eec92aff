#pragma once

#include "TGroup.h"
#include "WidgetDeclarations.h"

#include <QDialog>

// The add-folder dialog: a folder with its title, location and group, and
// its files, each with its details. Made per use without an owner; frees
// itself when closed. The folder and its documents are stored whole or not
// at all.
class TfmAddFolder : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddFolder(QWidget* parent = nullptr);
    ~TfmAddFolder() override;

    // Empties the file list, chooses the group and shows the dialog without
    // blocking; a user without a posting group gets only the warning.
    void Execute();
    // Whether the title and the files are given; tells the user what is
    // missing.
    bool Validate();

    void bbAddClick();
    void bbDeleteClick();
    void bbAddFolderClick();

    // File grid columns: the full path (hidden), the name, the details.
    enum Column { ColPath, ColName, ColDetails };

    bool SingleGroup = false;
    TGroups Groups;
    int GroupID = -1;

    QLineEdit* edTitle;
    QLineEdit* edLocation;
    QLabel* laGroupTitle;
    QComboBox* cbGroups;
    QTableWidget* sgFiles;
    QPushButton* bbAdd;
    QPushButton* bbDelete;
    QPushButton* bbAddFolder;
    QPushButton* bbCancel;
};

extern TfmAddFolder* fmAddFolder;
