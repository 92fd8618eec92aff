#pragma once

#include "TClient.h"
#include "TInstallment.h"
#include "WidgetDeclarations.h"

#include <QWidget>

class TfmEditTable;

// The clients module, embedded in the main window. Three pages chosen by the
// toggle buttons of its top bar: the clients (search, add, edit, delete,
// the client sheet, a new instalment plan and the client's earlier plans),
// the instalments (four views over plans and parts, with paying, cancelling,
// deleting and printing) and the settings of a clients administrator (the
// client groups in the table editor, importing clients from a file).
// Whatever writes is shown to, and done for, users who may use clients only.
// The client and instalment dialogs live inside its pages; the pay, pick and
// cancel dialogs are modal. Closing it frees it.
class TfmClientsMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmClientsMod(QWidget* parent = nullptr);
    ~TfmClientsMod() override;

    // Columns of sgClients.
    enum { ccID = 0, ccName, ccAddress, ccPhone, ccCardID, ClientColumns };
    // Columns of sgInstallments.
    enum {
        icID = 0, icTitle, icClient, icValue, icDueDate, icPartID, icState, icComments, icStateID, icPaid,
        InstallmentColumns
    };
    // The views of cbType.
    enum { vwLastPlans = 0, vwDueParts, vwDuePartsByDay, vwPlanParts };

    static const QString GroupsEditorCaption;
    // A plan with a part paid with an entry is not deleted.
    static const QString PaidPlanText;

    // Fields.
    TClient* Client = nullptr;             // owned
    TInstallment* Installment = nullptr;   // owned
    int SelectedInstallmentID = 0;

    // Top bar and pages.
    QToolButton* SpeedButton1;   // "X"
    QToolButton* sbClients;
    QToolButton* sbInstallments;
    QToolButton* sbConfig;
    QTabWidget* PageControl1;
    QWidget* tsClients;
    QWidget* tsInstallments;
    QWidget* tsConfig;

    // Clients page.
    QFrame* Panel1;
    QLineEdit* edSearch;
    QPushButton* bbSearch;
    QTableWidget* sgClients;
    QPushButton* bbAdd;
    QPushButton* bbEdit;
    QPushButton* bbDeleteClient;
    QPushButton* bbClientReport;
    QPushButton* bbInstallments;
    QPushButton* bbViewInstallments;

    // Instalments page.
    QComboBox* cbType;
    THejriDatePicker* deFromDate;
    QPushButton* bbSearchInstallments;
    QPushButton* bbReport;
    QPushButton* bbPay;
    QPushButton* bbPayAll;
    QPushButton* bbCancelPart;
    QPushButton* bbDeleteInstallment;
    QPushButton* bbSelectClient;
    QLabel* laInstallmentTitle;
    QTableWidget* sgInstallments;

    // Settings page.
    QPushButton* sbClientGroups;
    QPushButton* sbFileImport;

    // Called by the main window after embedding and showing the window.
    void Init();

    void FillClients();
    void ShowLastInstallments();
    void ShowDueParts();
    void ShowInstallmentParts();
    // Rebuilds the grid of the current view from its list.
    void RefreshInstallments();
    void PrintInstallmentReport();
    void PrintPartsReport();

    // Handlers.
    void sbClientsClick();
    void sbInstallmentsClick();
    void sbConfigClick();
    void SpeedButton1Click();
    void bbSearchClick();
    void sgClientsClick();
    void sgClientsDblClick();
    void bbAddClick();
    void bbEditClick();
    void bbDeleteClientClick();
    void bbClientReportClick();
    void bbInstallmentsClick();
    void bbViewInstallmentsClick();
    void cbTypeChange();
    void bbSearchInstallmentsClick();
    void bbReportClick();
    void sgInstallmentsClick();
    void bbPayClick();
    void bbPayAllClick();
    void bbCancelPartClick();
    void bbDeleteInstallmentClick();
    void bbSelectClientClick();
    void sbClientGroupsClick();
    void ClientGroupBranchEditClick();
    void sbFileImportClick();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildWindow();
    void FormClose();
    bool mayWrite() const;
    // The ClientID of the selected client row; 0 when none.
    int selectedClientID() const;
    QString selectedClientName() const;
    // The selected row of sgInstallments; -1 when none.
    int selectedInstallmentRow() const;
    QString installmentCell(int Row, int Column) const;
    // Shows the plan's parts in the fourth view, from a picker's choice.
    void showChosenPlan(int InstallmentID, const QString& Title);
    void fillParts(const TParts& Parts);
    // Empties the instalments grid for Rows rows of plans or of parts, with
    // the columns of that kind of view.
    void resetInstallmentGrid(int Rows, bool Plans);
    void showInstallmentsPage();
    // Places an embedded dialog over Host, filling it.
    static void embed(QWidget* Window, QWidget* Host);
};
