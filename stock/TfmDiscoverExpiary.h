#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableWidget;

// The expiry watch: the lots of a store that expire within a number of days,
// with the quantity left and the days left. A new instance for each use; it
// frees itself when closed. (fmDiscoverExpiary is the one made at start-up.)
class TfmDiscoverExpiary : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDiscoverExpiary(QWidget* parent = nullptr);
    ~TfmDiscoverExpiary() override;

    // The stock window's button: commits the shared transaction and shows a
    // new expiry watch, without an owner, on the store at StoreIndex.
    static TfmDiscoverExpiary* Open(int StoreIndex);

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
    QStatusBar* StatusBar1 = nullptr;
    QTableWidget* sgItems = nullptr;
};

extern TfmDiscoverExpiary* fmDiscoverExpiary;
