#pragma once

#include "TReportProperties.h"
#include "WidgetDeclarations.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class TodayDefault;

// The report parameters dialog: the report type, the accounts or branches,
// the dates and the options of one report run.
// One instance lives in fmSelectGeneralReport from start-up until the program ends.
//
// Execute runs it and fills a report description; the caller then reads
// AccountIDs, BranchIDs and AccountsCaption and hands everything to the
// report runner. The account list keeps its lines from one run to the next.
class TfmSelectGeneralReport : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectGeneralReport(QWidget* parent = nullptr);
    ~TfmSelectGeneralReport() override;

    // Empties the three results and puts both date pickers on the calendar
    // of the settings. Leaves the account list, the check boxes and the dates.
    void Reset();
    // The account list becomes this one account.
    void AddAccount(int AccountID);
    // Shows the dialog modally (after Reset when DoReset) and fills Props.
    // False when it was not confirmed (Props untouched but FilterByUser) or
    // when the accounts box is checked without any account (a message says so).
    bool Execute(TReportProperties& Props, bool DoReset);

    // The AccountID of every line of lbAccounts, in the same order.
    QStringList AccountIDList;
    // The type chosen at confirmation (the index of cbType).
    int ReportType = 0;
    // Results: ids separated by commas (empty when none), and the caption of
    // the one account chosen.
    QString AccountIDs;
    QString BranchIDs;
    QString AccountsCaption;
    // The file chosen for the ledger file (type 7), empty until one is.
    QString FileName;

    // Controls.
    QCheckBox* cxDate;
    QLabel* laFromDate;
    THejriDatePicker* deFromDate;
    QLabel* laToDate;
    THejriDatePicker* deToDate;
    QCheckBox* cxAccount;
    QListWidget* lbAccounts;
    QPushButton* bbBrowse;
    QPushButton* bbRemove;
    QCheckBox* cxIncludeDetails;
    QCheckBox* cxIncludeArchived;
    QLabel* laType;
    QComboBox* cbType;
    QCheckBox* cxBalance;
    QLabel* laReportTitle;
    QLineEdit* edReportTitle;
    QPushButton* bbSelect;
    QPushButton* bbCancel;

    // Event handlers.
    void cbTypeChange();
    void cxAccountClick();
    void cxDateClick();
    void bbBrowseClick();
    void bbRemoveClick();
    void bbSelectClick();

protected:
    // Dates left at their default move on to the day the dialog comes up.
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TodayDefault> fromDefault, toDefault;
};

extern TfmSelectGeneralReport* fmSelectGeneralReport;
