#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class THejriDatePicker;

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

    QLabel* laFromDate;
    THejriDatePicker* deFromDate;
    QLabel* laToDate;
    THejriDatePicker* deToDate;
    QLabel* laAccount;
    QComboBox* cbAccounts;
    QPushButton* bbBrowse;
    QPushButton* bbSelect;
    QPushButton* bbCancel;

private:
    void FormCreate();
    void bbSelectClick();
};

extern TfmDateDialog* fmDateDialog;
