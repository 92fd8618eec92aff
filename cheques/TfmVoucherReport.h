#pragma once

#include "Report.h"

#include <memory>

// The printed voucher: one page of 210 by 150 millimetres with the
// organisation, the voucher's number, date, account, amount and details, the
// cheque's particulars for a cheque voucher, the signature lines and the
// logo. Whoever prints owns an instance; the preview keeps its own copy of
// the laid-out page, so the instance may go as soon as ShowVoucher returns.
class TfmVoucherReport
{
public:
    TfmVoucherReport();

    // Fills the report from the voucher and previews it; False (after the
    // error dialog) when the voucher cannot be read.
    bool ShowVoucher(int VoucherID);
    // Fills the report from the voucher and lays it out; nullptr (after the
    // error dialog) when the voucher cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int VoucherID);

    // Sets the text of a label of the report.
    void SetText(const QString& ItemName, const QString& Text);

    rpt::Report frVoucher;

private:
    void build();
};
