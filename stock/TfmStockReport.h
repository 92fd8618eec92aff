#pragma once

#include "Report.h"

#include <QHash>
#include <QString>

#include <memory>

class QWidget;

// The printed contents of a store: every item that has moved in it with its
// quantity in base units, marked when below the item's lowest allowed
// quantity, its value at the purchase price of its first unit, and the total
// value. The stock window owns an instance and runs it again and again.
class TfmStockReport
{
public:
    TfmStockReport();

    // The stock window's button: StockID -1 when no store is selected. Tells
    // the user when there is no store or the store is empty, otherwise
    // previews the report. Database failures go to the error handler.
    void Execute(QWidget* Parent, int StockID, const QString& StockName);

    // Reads the store and lays the report out; nullptr when the store has
    // no movement. Database failures reach the caller (FbError).
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int StockID, const QString& StockName);

    // The total of the printed values, in smallest units at the ledger's
    // decimals.
    qint64 TotalUnits = 0;

    rpt::Report rlReport;

private:
    void build();
    void PrepareReport();

    // Per row of the store: the value in smallest units, or none when it
    // could not be worked out.
    struct Row
    {
        double Count = 0;
        bool CountKnown = false;
        int MinCount = -1;
        qint64 ValueUnits = 0;
        bool ValueKnown = false;
    };
    QList<Row> m_rows;
    std::unique_ptr<rpt::TableRowSource> m_source;
};
