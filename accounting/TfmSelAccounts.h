#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

#include <memory>

class TodayDefault;

// The trial-balance options: all time, or the balances up to the end of a
// chosen day. It also holds a branch chooser, which the trial balance hides
// while it asks, so that its report always covers the whole chart.
// One instance lives in fmSelAccounts from start-up until the program ends;
// the date stays as the user left it (a date left at its default moves on
// with the days).
class TfmSelAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelAccounts(QWidget* parent = nullptr);
    ~TfmSelAccounts() override;

    QGroupBox* GroupBox1;
    QCheckBox* cxDate;
    THejriDatePicker* deToDate;
    // The branch chooser (never offered by the trial balance).
    QLabel* laTitle;
    QComboBox* cbAccount;
    QPushButton* bbBrowse;
    QPushButton* bbSelect;
    QPushButton* bbCancel;

    // Shows or hides laTitle, cbAccount and bbBrowse together.
    void SetBranchChooserVisible(bool Visible);

    // Event handlers.
    void FormCreate();
    void FormShow();
    void cxDateChange();
    void bbSelectClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TodayDefault> toDefault;
};

extern TfmSelAccounts* fmSelAccounts;
