#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QList>
#include <QString>

class FbQuery;

// The list of report templates of the user's groups, with the accounts of
// the current one; adds, edits and deletes templates.
// One instance lives in fmEditReports from start-up until the program ends.
//
// Open, then exec(). Every change of a template and its accounts is stored
// whole or not at all: it is committed with the shared transaction, and on
// any failure the transaction is rolled back and the error shown.
class TfmEditReports : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditReports(QWidget* parent = nullptr);
    ~TfmEditReports() override;

    // Reopens the user's groups, the templates and the account list.
    void Open();
    // Reloads the accounts of the current template.
    void RefreshAccounts();

    // The writing statements. Database errors pass to the caller.
    int InsertReportTempalte(const QString& Title, bool IncludeDetails, bool IncludeDate,
                             bool IncludeArchive, bool DisplayZero, bool DisplayCreditDebit,
                             int GroupID, int ReportType);
    void UpdateReportTemplate(int ReportID, const QString& Title, bool IncludeDetails,
                              bool IncludeDate, bool IncludeArchive, bool DisplayZero,
                              bool DisplayCreditDebit, int GroupID, int ReportType);
    void InsertReportAccount(int ReportID, int AccountID);

    // Data sets (on the main connection and the shared transaction).
    FbQuery* sqReports;          // templates of the user's groups (:UserID)
    FbQuery* sqReportAccounts;   // accounts of one template (:ReportID)
    FbQuery* sqInsertReport;
    FbQuery* sqUpdateReport;
    FbQuery* sqInsertReportAccount;
    FbQuery* sqDeleteAccounts;
    FbQuery* sqDeleteReport;

    // Controls.
    DBNavigator* DBNavigator1;
    QTableView* DBGrid1;
    DataSetModel* dsReports;
    QLabel* laAccounts;
    QTableView* DBGrid2;
    DataSetModel* dsReportAccounts;
    QPushButton* bbAddTemplate;
    QPushButton* bbEdit;
    QPushButton* bbAddTemplate1;
    QPushButton* BitBtn3;

    // Event handlers.
    void sqReportsAfterScroll();
    void DBGrid1Click();
    void bbAddTemplateClick();
    void bbEditClick();
    void bbAddTemplate1Click();
    void FormClose();

public slots:
    void done(int r) override;

private:
    // The ReportID of the current template; 0 when there is none.
    int currentReportID() const;
    void UpdateButtons();
    // Inserts the accounts of the template dialog's list, found again by their
    // codes among the enabled accounts; the ones not found are left out.
    void insertDialogAccounts(int ReportID);
    // The template's accounts that the user may not see, ascending.
    QList<int> hiddenAccounts(int ReportID);
    // Reopens the data sets (a commit or rollback closed them) and moves to
    // the template, when it is still listed.
    void reopen(int ReportID);
    // Rolls the shared transaction back and shows the error.
    void failed(const QString& Message);
};

extern TfmEditReports* fmEditReports;
