#pragma once

#include "WidgetDeclarations.h"

#include <QDate>
#include <QDialog>
#include <QList>

// The expiry date picker: the expiry dates of an item that still have stock
// in a store, with the quantity left of each.
// One instance lives in fmSelectExpiary from start-up until the program ends.
class TfmSelectExpiary : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectExpiary(QWidget* parent = nullptr);
    ~TfmSelectExpiary() override;

    // Fills the picker with the item's expiry dates in the store later than
    // After; the caller then shows it and, after OK, reads SelectedDate (a
    // null date for goods without an expiry date).
    void Prepare(const QString& Title, int ItemID, int StockID, const QDateTime& After);

    // Gregorian dates parallel to the grid's rows.
    QList<QDate> Dates;
    QDate SelectedDate;

    QLabel* laTitle = nullptr;
    QTableWidget* sgDates = nullptr;
    QPushButton* bbSelect = nullptr;
    QPushButton* bbCancel = nullptr;

private:
    void SelectRow(int Row);
};

extern TfmSelectExpiary* fmSelectExpiary;
