#pragma once

#include "WidgetDeclarations.h"

#include <QList>
#include <QWidget>

class FbQuery;

// The items and units editor: the items list with an edit box for the
// current item, and the current item's units in an editable grid. Changes
// stay in the lists until one of the two save buttons writes them.
// One instance lives in fmEditItems from start-up until the program ends.
class TfmEditItems : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditItems(QWidget* parent = nullptr);
    ~TfmEditItems() override;

    // Keeps the prices flag and opens the items list on its newest item.
    void Prepare(bool PricedStock);

    void bbSaveClick();      // items "حفظ"
    void bbSave1Click();     // units "حفظ"
    void bbSearchClick();
    void bbDeleteItemClick();
    void bbDeleteUnitClick();
    void bbNewItemClick();
    // A new item, stored by the new item dialog, joins the list and becomes
    // the current one, unless the list holds changes not saved yet (they are
    // kept; the item shows after the save or a search).
    void ShowNewItem(const QString& ItemCode);

    bool PricedStock = false;

    FbQuery* sqItems = nullptr;
    FbQuery* sqSubUnits = nullptr;
    DataSetModel* dsItems = nullptr;
    DataSetModel* dsSubUnits = nullptr;

    QLineEdit* edSearch = nullptr;
    QPushButton* bbSearch = nullptr;
    QTableView* dgItems = nullptr;
    QLineEdit* edItemID = nullptr;
    QLineEdit* edItemCode = nullptr;
    QLineEdit* edItemName = nullptr;
    QLineEdit* edLocation = nullptr;
    QLineEdit* edMinCount = nullptr;
    QCheckBox* cbHasExpiary = nullptr;
    QLabel* laDays = nullptr;
    QLineEdit* edDays = nullptr;
    QLineEdit* edInfo = nullptr;
    QPushButton* bbSave = nullptr;
    QPushButton* bbDeleteItem = nullptr;
    QPushButton* bbNewItem = nullptr;
    QPushButton* bbClose = nullptr;

    QTableView* dgSubUnits = nullptr;
    DBNavigator* nvSubUnits = nullptr;
    QPushButton* bbSave1 = nullptr;
    QPushButton* bbDeleteUnit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createDataSets();
    void OpenItems(const QString& Search);
    void sqItemsAfterScroll();
    void ShowItem();
    void EditField(const QString& Field, const QVariant& Value);
    void CheckItemRows();
    void CheckUnitRows();
    void RunSave(FbQuery* DataSet, void (TfmEditItems::*Save)());
    void RefreshView();
    void SaveItems();
    void SaveUnits();
    void Refuse(const QString& Text);
    int CurrentItemID() const;

    bool m_showing = false;
    // Items deleted in the list, whose units go with them when they are saved.
    QList<int> m_deletedItems;
    QList<int> m_deletedUnits;
    QString m_search;
};

extern TfmEditItems* fmEditItems;
