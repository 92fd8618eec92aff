#pragma once

#include "WidgetDeclarations.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QStatusBar;

// The expiry watch: the lots of a store that expire within a number of days,
// with the quantity left and the days left. A new instance for each use,
// laid over the stock window's reports page so that it stays with the stock
// module; it frees itself when closed, and goes with the stock window.
// (fmDiscoverExpiary is the one made at start-up.)
class TfmDiscoverExpiary : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDiscoverExpiary(QWidget* parent = nullptr);
    ~TfmDiscoverExpiary() override;

    // The stock window's button: commits the shared transaction and shows a
    // new expiry watch over Page, filling it, on the store at StoreIndex.
    static TfmDiscoverExpiary* Open(QWidget* Page, int StoreIndex);

    // Fills the store list and selects the entry at StoreIndex (the index
    // selected in the stock window, whose list has the same order).
    void Prepare(int StoreIndex);
    void bbDiscoverClick();

    // The local clock; tests set their own.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    QList<int> StockIDs;

    QComboBox* cbStock = nullptr;
    QSpinBox* seDays = nullptr;
    QPushButton* bbDiscover = nullptr;
    QPushButton* bbClose = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTableWidget* sgItems = nullptr;
};

extern TfmDiscoverExpiary* fmDiscoverExpiary;
