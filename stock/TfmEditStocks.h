#pragma once

#include <QDialog>
#include <QPointer>

#include "FbQuery.h"
#include "WidgetDeclarations.h"

// The stores editor: the stores with their numbers, names and accounts.
// Changes stay in the list until "حفظ" writes them. Created for each use,
// shown modally; it frees itself when closed.
class TfmEditStocks : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditStocks(QWidget* parent = nullptr);
    ~TfmEditStocks() override;

    // The box of accounts shows only when prices are on; opens the list.
    void Prepare();
    // The current store's two account lines.
    void ShowAccounts();

    void bbAddClick();
    void bbDeleteClick();
    void bbDebitAccClick();
    void bbCreditAccClick();
    void bbNoDebitAccClick();
    void bbNoCreditAccClick();
    void bbSaveClick();

    // The stock data module's list of stores.
    QPointer<FbQuery> sqStocks;
    DataSetModel* dsStocks = nullptr;
    QTableView* dgStocks = nullptr;
    QLineEdit* edStockID = nullptr;
    QLineEdit* edStockName = nullptr;
    QGroupBox* gbAccounts = nullptr;
    QLabel* laDebitAcc = nullptr;
    QLabel* laCreditAcc = nullptr;
    QPushButton* bbDebitAcc = nullptr;
    QPushButton* bbCreditAcc = nullptr;
    QPushButton* bbNoDebitAcc = nullptr;
    QPushButton* bbNoCreditAcc = nullptr;
    QPushButton* bbAdd = nullptr;
    QPushButton* bbDelete = nullptr;
    QPushButton* bbSave = nullptr;
    QPushButton* bbCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowCurrent();
    void SetAccount(const QString& Field, const QVariant& AccountID);
    void PickAccount(const QString& Title, const QString& Field);
    void Save();
    bool m_showing = false;
    // The stores read from the database that the save is to delete.
    QList<int> m_deletedStores;
};
