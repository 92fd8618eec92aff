#pragma once

#include "Report.h"

#include <memory>

// The printed sales totals: one A4 page with the organisation, the range,
// the six figures, the currency and the accountant.
class TfmSalesCashReport
{
public:
    TfmSalesCashReport();
    TfmSalesCashReport(const TfmSalesCashReport&) = delete;
    TfmSalesCashReport& operator=(const TfmSalesCashReport&) = delete;

    rpt::Report Report;

    // The main window's logo on the report.
    void SetLogo();
    void SetText(const QString& ItemName, const QString& Text);
    std::shared_ptr<const rpt::LaidOutDocument> Prepare();

private:
    void build();
};

// The printed form the sales totals share: made on first use and kept until
// the point of sale drops it.
extern TfmSalesCashReport* fmSalesCashReport;
