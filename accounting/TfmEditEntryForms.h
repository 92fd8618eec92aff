#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

class FbQuery;

// The list of the entry templates of the user's groups; adds, edits and
// deletes templates through its three buttons (the grid and the navigator
// only browse).
// One instance lives in fmEditEntryForms from start-up until the program ends.
//
// Open, then exec(). A change that fails is rolled back and shown.
class TfmEditEntryForms : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditEntryForms(QWidget* parent = nullptr);
    ~TfmEditEntryForms() override;

    // Opens the user's groups, the templates and the accounts their names are
    // looked up in.
    void Open();
    // Commits the shared transaction and opens them again.
    void Refresh();

    FbQuery* sqUpdateEntry;
    FbQuery* sqDelete;

    DBNavigator* DBNavigator1;
    QTableView* DBGrid1;
    DataSetModel* dsEntryForms;
    QPushButton* bbAdd;
    QPushButton* bbEdit;
    QPushButton* bbDelete;
    QPushButton* BitBtn3;

    // Event handlers.
    void bbAddClick();
    void bbEditClick();
    void bbDeleteClick();
    void FormClose();

public slots:
    void done(int r) override;

private:
    int currentFormID() const;
    void UpdateButtons();
    void failed(const QString& Title, const QString& Message);
};

extern TfmEditEntryForms* fmEditEntryForms;
