#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

#include <memory>

class TodayDefault;

// The period dialog: a first and a last day.
// One instance lives in fmDateDialog from start-up until the program ends.
// Callers call Prepare, show it modally and, after OK, read deFromDate and
// deToDate.
class TfmDateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDateDialog(QWidget* parent = nullptr);
    ~TfmDateDialog() override;

    // Shows or hides the account part; both pickers take the calendar of
    // the settings.
    void Prepare(bool ShowAccount);

    // The account named in cbAccounts when the dialog closed with the
    // account part shown: an enabled account with exactly that code that the
    // user may see, -1 when there is none.
    int AccountID = -1;

    QLabel* laFromDate;
    THejriDatePicker* deFromDate;
    QLabel* laToDate;
    THejriDatePicker* deToDate;
    QLabel* laAccount;
    QComboBox* cbAccounts;
    QPushButton* bbBrowse;
    QPushButton* bbSelect;
    QPushButton* bbCancel;

    // Event handlers.
    // The shared account picker; after OK its caption goes into cbAccounts.
    void bbBrowseClick();
    void bbSelectClick();

protected:
    // A default left as it was moves on to the day the dialog comes up.
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    std::unique_ptr<TodayDefault> fromDefault, toDefault;
};

extern TfmDateDialog* fmDateDialog;
