#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>
#include <QString>

// The items list and item browser: finds items, shows the quantity of the
// current item in every store, and as a picker gives the chosen item's code.
// One instance lives in fmViewItems from start-up until the program ends and
// serves as the picker; the stock window embeds further instances, which
// free themselves when closed.
class TfmViewItems : public QDialog
{
    Q_OBJECT
public:
    explicit TfmViewItems(QWidget* parent = nullptr);
    ~TfmViewItems() override;

    // Shows the select button, lists every item and empties the detail panel.
    void ResetList();
    void ShowItemStock(int ItemID);
    void bbSearchClick();
    void bbSelectClick();

    QString SelectedCode;

    QLineEdit* edSearch = nullptr;
    QPushButton* bbSearch = nullptr;
    QTableView* dgItems = nullptr;
    DataSetModel* dsItems = nullptr;
    QLabel* laItemCode = nullptr;
    QLabel* laItemName = nullptr;
    QTableWidget* sgStocks = nullptr;
    QLabel* laTotal = nullptr;
    QPushButton* bbSelect = nullptr;
    QPushButton* bbClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearDetails();
    void ShowCurrent();
    void OpenList(const QString& Search);
};

extern TfmViewItems* fmViewItems;
