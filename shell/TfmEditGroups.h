#pragma once

#include "WidgetDeclarations.h"

#include <QWidget>

class FbQuery;

// The groups editor: every Groups row in an editable grid with a navigator,
// worked from the keyboard as every data grid is (DBGrid).
// Edits stay in the data set's cache until bbSave applies them in the shared
// transaction and commits it. One instance lives in fmEditGroups from start-up
// until the program ends; closing it hides it and drops unsaved edits.
class TfmEditGroups : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditGroups(QWidget* parent = nullptr);
    ~TfmEditGroups() override;

    // Opens sqGroups; the caller shows the window.
    void Open();

    void bbSaveClick();
    void BitBtn3Click();
    void FormClose();

    DBNavigator* DBNavigator1;
    QTableView* DBGrid1;
    QPushButton* bbSave;
    QPushButton* BitBtn3;
    FbQuery* sqGroups = nullptr;          // every Groups row, edits cached
    DataSetModel* Datasource1 = nullptr;  // the grid's view of sqGroups

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Save();
    void createDataSet();
    void showColumns();
};

extern TfmEditGroups* fmEditGroups;
