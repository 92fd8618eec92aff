#pragma once

#include "ChequeOperations.h"
#include "TCheque.h"
#include "TdmData.h"
#include "WidgetDeclarations.h"

#include <QWidget>

class TfmBankBalances;

// The cheques module, embedded in the main window: the newest cheques of the
// user's groups with their filters and search, the entry of a cheque and the
// operations on the selected one (pay, return, withdraw, delay, reverse,
// delete, its details). Reading and writing go through the window's own
// cheque store on the main connection and the shared transaction; every
// refresh of the list commits that transaction first. Closing it frees it.
class TfmChequesMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmChequesMod(QWidget* parent = nullptr);
    ~TfmChequesMod() override;

    // Grid columns.
    enum Column {
        ColID = 0, ColNum, ColDetails, ColDate, ColDirection, ColState, ColValue, ColTitle, ColBank,
        ColumnCount
    };
    // The most rows one refresh lists.
    static constexpr int ListLimit = 50;

    static const QString MissingAccountsText;
    static const QString SchemaMessageText;

    // Fields.
    TIDs BankIDs;
    TCheque* Cheque = nullptr;        // owned
    TChequeInfo SelectedCheque;
    int ClientAccountID = -1;
    // The bank balances report: made by the first request, kept while the
    // window is open (owned).
    TfmBankBalances* BankBalances = nullptr;
    // The list at its last refresh: its columns and conditions (after
    // "select "), its order and parameters; whether it is a search, read a
    // page at a time, with more rows behind the last page read; the oldest
    // cheque listed.
    QString ListSql;
    QString ListOrder;
    QList<QPair<QString, QVariant>> ListParams;
    bool ListPaged = false;
    bool MoreRows = false;
    int OldestListed = 0;

    // Top bar and pages.
    QToolButton* sbMain;
    QToolButton* sbSettings;
    QToolButton* sbClose;
    QTabWidget* PageControl1;
    QWidget* tsCheques;
    QWidget* tsManage;
    QFrame* paTemplates;

    // Buttons of the cheques page.
    QPushButton* bbAddOrigCheque;
    QPushButton* bbInsertMultiCheques;
    QPushButton* bbChequesReport;
    QPushButton* bbChequeHistoryReport;
    QPushButton* bbPayCheque;
    QPushButton* bbChequeRD;
    QPushButton* bbWithdrawCheque;
    QPushButton* bbDelayCheque;
    QPushButton* bbRev;
    QPushButton* bbDelete;
    QPushButton* bbChangeDetails;
    QPushButton* bbInsertMultiCheques1;

    // Filters.
    QComboBox* cbChequeTypes;
    QComboBox* cbChequeState;
    QCheckBox* cxClient;
    QPushButton* bbSelectAccount;
    QLabel* stAccountName;
    QCheckBox* cxOrigBanks;
    QComboBox* cbBanks;
    QLabel* Label1;
    QLineEdit* edSearch;
    QPushButton* bbTodayCheques;
    QPushButton* bbLastCheques;
    QPushButton* bbGetCheques;

    QTableWidget* sgCheques;
    QGroupBox* paDocuments;
    QLabel* laAddNewDoc;
    QLabel* Label3;
    QLabel* laBrowseDocs;

    // Settings page.
    QPushButton* bbEditBanks;

    // Methods of the window.
    void SearchCheques();
    // Reads the list's first page into the grid, or (More) the page after
    // the oldest cheque listed below the rows already there.
    void FetchRows(bool More);
    // Opens Query on the statement and parameters of the last refresh: the
    // rows of the list, unless the data changed since.
    void OpenList(class FbQuery& Query) const;
    void FillGrid(class FbQuery* Query, bool Append = false);
    bool GetSelectedCheque(TChequeInfo& Info);
    bool CanDeleteCheque(const TChequeInfo& Info);
    void UpdateDeleteButton();

    // Handlers.
    void FormCreate();
    void FormClose();
    void sbMainClick();
    void sbSettingsClick();
    void sbCloseClick();
    void bbGetChequesClick(bool FromButton);
    void bbTodayChequesClick();
    void bbLastChequesClick();
    void cbChequeTypesChange();
    void cbBanksChange();
    void cxOrigBanksClick();
    void cxClientChange();
    void bbSelectAccountClick();
    void edSearchChange();
    void sgChequesClick();
    // The grid scrolled to Value: at its end, a search's next page.
    void sgChequesScrolled(int Value);
    void bbAddOrigChequeClick();
    void bbPayChequeClick();
    void bbChequeRDClick();
    void bbWithdrawChequeClick();
    void bbDelayChequeClick();
    void bbRevClick();
    void bbDeleteClick();
    void bbChangeDetailsClick();
    void sertMultiChequesClick();
    void laAddNewDocClick();
    void Label3Click();
    void laBrowseDocsClick();
    // The bank balances report, made on the first request.
    void bbInsertMultiCheques1Click();
    // The printed list, and the printed history of the selected cheque
    // (also the grid's double click).
    void bbChequesReportClick();
    void bbChequeHistoryReportClick();
    // The banks editor on the settings page (an open one is reused).
    void bbEditBanksClick();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildWindow();
    // The ChequeID of the grid's current data row; 0 when none.
    int selectedChequeID() const;
    // Runs one of the operations on the selected cheque, then refreshes.
    void runOperation(ChequeOperations::Handled (*Operation)(QWidget*, TCheque&, int));
    bool mayWrite() const;
    // A search with more rows while the grid shows every row it has (and
    // so cannot be scrolled): its next page.
    void moreWhileAllShown();
    // The newest cheques of every direction in the state of StateIndex (0:
    // all), whatever the client and the search.
    void showNewest(int StateIndex);
    // A filter change unchecks the client and clears the search; False (and
    // nothing done) while the window sets its filters itself.
    bool dropClientAndSearch();
    // Filter changes set the controls without each one refreshing the list.
    bool quiet = false;
};
