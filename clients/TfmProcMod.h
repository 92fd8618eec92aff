#pragma once

#include "TProcedure.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class FbQuery;
class QStackedWidget;
class TfmEditTable;
class TfmNewProc;
class TfmProcEntry;

// The procedures module, embedded in the main window: one button per
// procedure (each opens its execution window) above the history of
// executions with its search, state filter, receipt, approval and deletion,
// and a client's procedures report; the settings page hosts the editors of
// the definitions. Closing it frees it.
class TfmProcMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmProcMod(QWidget* parent = nullptr);
    ~TfmProcMod() override;

    // Run by the main window at every press of its button.
    void Init();
    void LoadProcButtons();
    void ArrangeProcButtons();
    void FreeProcButtons();
    // Opens (or brings forward) the execution window of the procedure.
    TfmProcEntry* ProcButtonClick(int ProcID);
    // The open execution window of the procedure; nullptr when none.
    static TfmProcEntry* FindProcEntry(int ProcID);

    // Event handlers.
    void bbSearchClick();
    void bbReportClick();
    void bbApproveClick();
    void bbDeleteClick();
    void bbClientReportClick();
    void sqProcHistoryAfterScroll();
    // The settings page's editors: found by caption, else made and set up.
    TfmEditTable* sbGroupsClick();
    TfmEditTable* sbClientGroupsClick();
    TfmEditTable* sbClientsClick();
    TfmEditTable* sbProceduresClick();
    // A click in the client groups editor: the branch of BranchAccountID.
    void ClientGroupsGridClick(TfmEditTable* Editor, int Column);
    // The clients editor's edit button: the dialog on its current client.
    void EditClientClick(TfmEditTable* Editor);
    void AddClientClick();
    // The settings page's buttons by the user's rights.
    void ApplySettingsRights();

    // The history grid's columns.
    enum Column { ColProcHID = 0, ColProcTime, ColTitle, ColStateName, ColUserName, ColApprovedBy, ColDetails,
                  ColClientName, ColumnCount };
    // The hidden values of a history row.
    struct HistoryRow
    {
        int ProcHID = 0;
        int ClientID = -1;
        int StateID = 0;
        int GroupID = -1;
        int EntryID = -1;
        int UserID = -1;
        QString Title;
        QString Details;
        QDateTime ProcTime;
    };
    QList<HistoryRow> HistoryRows;
    // The selected history row; nullptr when none.
    const HistoryRow* CurrentRow() const;

    QList<QToolButton*> ProcButtons;
    TIDs StateIDs;
    int ClientID = -1;

    QToolButton* sbMain;
    QToolButton* sbSettings;
    QToolButton* BitBtn1;
    QStackedWidget* PageControl1;
    QWidget* tsProcedures;
    QWidget* tsConfig;
    QFrame* paHistory;
    QFrame* paEntry;
    QRadioButton* rbSearchCLient;
    QRadioButton* rbSearchProc;
    QLineEdit* edSearch;
    QComboBox* cbState;
    QPushButton* bbSearch;
    QTableWidget* DBGrid1;
    QPushButton* bbReport;
    QPushButton* bbApprove;
    QPushButton* bbDelete;
    QGroupBox* gbClient;
    QLabel* laClient;
    QPushButton* bbClientReport;
    QToolButton* sbGroups;
    QToolButton* sbClients;
    QToolButton* sbProcedures;
    QToolButton* sbClientGroups;
    QFrame* Panel1;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void buildWindow();
    // Runs the history query with the condition and its parameters.
    void runHistory(const QString& Condition, const QVariantMap& Params, bool Newest);
    // Limits the history to the client and shows it.
    // chooseClient for a typed ClientID, when the user may see the client.
    void chooseVisibleClient(int AClientID);
    void chooseClient(int AClientID, const QString& Line);
    void searchClient(const QString& Text);
    void placeButton(QToolButton* Button, int& Column, int& Top);
    // The open editor of that caption on Host; nullptr when none.
    TfmEditTable* findEditor(QWidget* Host, const QString& Caption) const;
    // A new editor on Host, filling it, captioned Caption.
    TfmEditTable* newEditor(QWidget* Host, const QString& Caption);
    // Shows Widget alone among the editors and forms of the settings page.
    void showOnSettings(QWidget* Widget);

    QPointer<TfmNewProc> m_addProc;
    QPointer<TfmNewProc> m_editProc;

    std::unique_ptr<TProcedure> m_store;
    std::unique_ptr<FbQuery> sqProcHistory;
    std::unique_ptr<FbQuery> sqSearchClient;
};
