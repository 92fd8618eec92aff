#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

// Account maintenance: the raw grid over every Accounts row (the data
// module's sqEditAccounts), ordered by AccountID. Changes stay in the grid
// until "حفظ" writes them; closing the window drops what was not saved.
// A new row (Insert, or Down on the last row) takes its id from AccountIDGen
// and is a postable account at the top level until changed; its type can be
// set while it is new. Ctrl+Delete deletes the current row after a question.
// One instance lives in fmEditAccounts from start-up until the program ends.
class TfmEditAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditAccounts(QWidget* parent = nullptr);
    ~TfmEditAccounts() override;

    // Reopens the accounts; the caller shows the window modally.
    void Open();

    DBNavigator* DBNavigator1;
    QTableView* DBGrid1;
    DataSetModel* dsEditAccounts;
    QPushButton* bbSave;
    QPushButton* bbClose;

    // Writes the changes (TdmData::ApplyEditAccounts) and keeps the current
    // row; a refusal is shown and the changes stay in the grid.
    void bbSaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;
};

extern TfmEditAccounts* fmEditAccounts;
