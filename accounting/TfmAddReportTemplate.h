#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QList>
#include <QString>

// One report template: its name, type, options, owning group and the
// accounts and branches it reports on.
// One instance lives in fmAddReportTemplate from start-up until the program ends.
//
// Setup prepares it for a new template or for the one with ReportID; the
// template editor shows it modally and, on OK, stores what it holds.
class TfmAddReportTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddReportTemplate(QWidget* parent = nullptr);
    ~TfmAddReportTemplate() override;

    // Empties the account list; a new template starts with an empty name,
    // the details and archive boxes checked and no date (the type and the
    // two summary options keep their last state); an existing one is read
    // from the database. Database errors pass to the caller.
    void Setup(bool IsNew, int ReportID);
    // The logged-in user's groups, by GroupID; the only one is selected.
    void FillGroups();

    bool IsNew = true;
    int ReportID = 0;
    QList<int> GroupIDs;   // the GroupID of each line of cbGroups
    int GroupID = -1;      // the chosen group, set at confirmation

    // Controls.
    QLabel* laReportName;
    QLineEdit* edReportName;
    QLabel* laReportType;
    QComboBox* cbReportType;
    QCheckBox* cxIncludeDetails;
    QCheckBox* cxSelectDate;
    QCheckBox* cxIncludeArchive;
    QCheckBox* cxDebitCredit;
    QCheckBox* cxDisplayZero;
    QLabel* laGroups;
    QComboBox* cbGroups;
    QLabel* laAccounts;
    QListWidget* lbAccounts;
    QPushButton* bbInsert;
    QPushButton* bbInsert1;
    QPushButton* bbAdd;
    QPushButton* bbCancel;

    // The captions in lbAccounts, in order.
    QStringList AccountCaptions() const;

    // Event handlers.
    void bbInsertClick();
    void bbInsert1Click();
    void bbAddClick();
    void bbCancelClick();
};

extern TfmAddReportTemplate* fmAddReportTemplate;
