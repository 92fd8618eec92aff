#pragma once

#include "WidgetDeclarations.h"

#include <QDialog>

// The new item dialog: an item with its first unit of one base unit.
// Created for each use; it frees itself when closed.
class TfmAddStockItem : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddStockItem(QWidget* parent = nullptr);

    // Keeps the prices flag: without prices the price box is hidden and both
    // prices are 0.
    void Prepare(bool PricedStock);
    // Empty when the typed item may be added; otherwise the first failure.
    QString Validate() const;

    void bbAddClick();

    bool PricedStock = false;

    QLineEdit* edItemCode = nullptr;
    QLineEdit* edItemName = nullptr;
    QLineEdit* edInfo = nullptr;
    QSpinBox* seMinCount = nullptr;
    QCheckBox* cbHasExpiary = nullptr;
    QLabel* laDays = nullptr;
    QSpinBox* seDays = nullptr;
    QGroupBox* gbPrices = nullptr;
    QLineEdit* edUnitPrice = nullptr;
    QLineEdit* edSalesPrice = nullptr;
    QPushButton* bbAdd = nullptr;
    QPushButton* bbCancel = nullptr;

signals:
    // An item was stored (before the dialog closes).
    void itemAdded(const QString& ItemCode);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
};
