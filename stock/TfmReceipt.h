#pragma once

#include "Report.h"

#include <memory>

// The roll-paper receipt of a point-of-sale bill, 80 mm wide: made for one
// receipt, filled with the bill's header and footer and its lines, then
// printed and/or previewed. It is never shown as a window.
class TfmReceipt
{
public:
    TfmReceipt();
    TfmReceipt(const TfmReceipt&) = delete;
    TfmReceipt& operator=(const TfmReceipt&) = delete;

    // The bill's lines: ItemName, Price, Count, Total.
    rpt::TableRowSource MemDataset1;
    double CountSum = 0;
    rpt::Report Report;

    // The receipt laid out as ShowReceipt would print it.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

private:
    void build();
};

// Header and footer: the organisation, the bill number (a preliminary bill
// when 0), the time, the totals, the discount and tax rates, paid and the
// change. Empties the lines.
void SetupReceipt(TfmReceipt& Receipt, int BillNo, double RealTotal, double Discount, double TaxRate,
                  double Required, double Paid);
// One line of the bill.
void AddReceiptItem(TfmReceipt& Receipt, const QString& ItemName, double Price, double Count, double Total);
// Sizes the paper to the lines (8 mm each on a 90 mm base, and a name's
// lines beyond its first), then prints it and/or previews it.
void ShowReceipt(TfmReceipt& Receipt, bool Print, bool Preview);

// The font of an item's name on the receipt: 8 points for a name shorter
// than 31 bytes as stored (UTF-8), 7 for a longer one.
QFont ReceiptNameFont(const QFont& Base, const QString& ItemName);

// An amount as the receipt writes it: with the settings' decimals when it
// has a fraction at that precision, without decimals when whole.
QString ReceiptAmountText(double Value);
