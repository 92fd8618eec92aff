#pragma once

#include "TdmStock.h"
#include "TfmBatchesReport.h"
#include "TfmStockReport.h"
#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QWidget>

class FbQuery;

// The stock module, embedded in the main window: the newest stock actions
// the user may see, found by number or title and filtered by account; a new
// action through the stock action dialog; deleting a recent action with its
// entry; documents of an action; and the pages of the stock settings and
// reports. Closing it frees it.
class TfmStockMod : public QWidget
{
    Q_OBJECT
public:
    explicit TfmStockMod(QWidget* parent = nullptr);
    ~TfmStockMod() override;

    // The actions grid's columns.
    enum Column {
        ColBatchID, ColBillID, ColActionName, ColTitle, ColBatchTime, ColTotalCost, ColPayed, ColStateName,
        ColUserName, ColTax, ColStockName, ColumnCount
    };
    // The most rows the list shows when nothing is searched.
    static constexpr int ListLimit = 100;
    // The rows read at a time; the next ones come as the grid is scrolled
    // to its end.
    static constexpr int PageRows = 100;
    // The hours during which an action may be deleted.
    static constexpr int DeleteHours = 12;

    static const QString NumberNotFoundText;
    static const QString TextNotFoundText;
    static const QString CannotDeleteText;
    static const QString DeleteQuestionText;
    static const QString DeleteCaption;
    static const QString DocumentAddedText;
    static const QString BadNumberText;

    TStockIDs StockIDs;
    int TaxAccountID = 0;
    int FilterAccountID = -1;
    bool AccountFilterActive() const;

    // Refreshes the list and shows the amount columns by the settings.
    void tsStockEnter();
    void RefreshBatches();
    void ShowPricedColumns();
    void UpdateBatchButtons();
    // Deletes the action with its journal entry and what hangs on them, or
    // nothing (committed; LastError of the stock data module on a failure).
    bool DeleteBatchWithEntry(int BatchID);

    // The current row's action; 0 when none.
    int SelectedBatchID() const;
    int SelectedStateID() const;
    QDateTime SelectedBatchTime() const;

    // Handlers.
    void FormCreate();
    void FormClose();
    void SpeedButton1Click();
    void sbMainClick();
    void sbSettingsClick();
    void sbReportsClick();
    void bbSearchBatchClick();
    void edBatchIDKeyPress();
    void edBatchDetailKeyPress();
    void cxSearchByAccountClick();
    void DBGrid2CellClick();
    void bbAddBatchClick();
    void bbDeleteClick();
    void bbApplyBillClick();
    // The printed bill of the current action (also a double click).
    void bbBillClick();
    void bbViewItemsClick();
    void bbNewItemClick();
    void bbEditItemsClick();
    void bbEditStocksClick();
    void laAddNewDoc1Click();
    void laBrowseDocsClick();

    QToolButton* sbMain;
    QToolButton* sbSettings;
    QToolButton* sbReports;
    QToolButton* SpeedButton1;
    QTabWidget* PageControl1;
    QWidget* tsStock;
    QWidget* tsManage;
    QWidget* tsReports;
    QLineEdit* edBatchID;
    QLineEdit* edBatchDetail;
    QPushButton* bbSearchBatch;
    QCheckBox* cxSearchByAccount;
    QLabel* laAccount;
    QLabel* laStockGrid;
    QTableWidget* DBGrid2;
    QPushButton* bbAddBatch;
    QPushButton* bbDelete;
    QPushButton* bbApplyBill;
    QPushButton* bbBill;
    QPushButton* bbViewItems;
    QPushButton* bbNewItem;
    QGroupBox* gbDocs;
    QLabel* laAddNewDoc1;
    QLabel* laLinkDoc;
    QLabel* laBrowseDocs;
    QPushButton* bbEditStocks;
    QPushButton* bbEditItems;
    QComboBox* cbStock;
    QPushButton* bbStockReport;
    QPushButton* bbBatchesReport;
    QPushButton* bbItemsMovement;
    QPushButton* bbExpiary;

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // The reports, owned by the window and run again and again.
    TfmStockReport StockReport;
    TfmBatchesReport BatchesReport;
    class TfmItemsMovement* ItemsMovement = nullptr;

private:
    void buildWindow();
    // The StockID chosen on the reports page; -1 when none.
    int selectedStore() const;
    bool mayWrite() const;
    // The visible actions of Where (conditions on alias b, after "and"),
    // newest first, at most Limit rows (0: all): the first page of them;
    // the number of rows shown.
    int fillList(const QString& Where, const QList<QPair<QString, QVariant>>& Params, int Limit);
    // Adds the listing's next visible rows, at least Rows of them unless it
    // ends first.
    void fetchRows(int Rows);
    void gridScrolled(int Value);

    // The listing the grid shows: its conditions, the most rows it may
    // show (0: all), the BatchID its next page starts below (0: from the
    // newest) and whether it may have more.
    struct Listing
    {
        QString Where;
        QList<QPair<QString, QVariant>> Params;
        int Limit = 0;
        int Before = 0;
        bool More = false;
    };
    Listing listing;
    bool fetching = false;
};
