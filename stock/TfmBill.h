#pragma once

#include "Report.h"

#include <QWidget>

#include <memory>

// The printed bill of a stock action: an invoice ("فاتورة") for an action
// that carries a sale bill number, a receipt ("إيصال") for any other; its
// header, one line per movement row with count, unit price and row total, and
// the sums. Amounts are hidden when stock is not priced.
// One instance lives in fmBill from start-up until the program ends.
class TfmBill : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBill(QWidget* parent = nullptr);
    ~TfmBill() override;

    // The stock window's "إيصال/فاتورة" on action BatchID: lays the bill out
    // and previews it modally. False (after the error dialog) when the
    // action cannot be read.
    bool ShowBill(int BatchID);
    // Fills the bill from the action and its rows and lays it out; nullptr
    // (after the error dialog) when the action cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int BatchID);
    // The main window's logo into the bill's.
    void SetLogo();

    rpt::Report rpBill;

private:
    void build();
    void setText(const char* ItemName, const QString& Text);
    void show(const char* ItemName, bool Shown);
};

extern TfmBill* fmBill;
