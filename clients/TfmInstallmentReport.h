#pragma once

#include "Report.h"

#include <memory>

class TInstallment;

// The printed instalment plan: the plan, its client's balance and every part
// with its state. Whoever prints owns an instance for one print; the preview
// keeps its own copy of the laid-out pages.
class TfmInstallmentReport
{
public:
    TfmInstallmentReport();
    ~TfmInstallmentReport();

    // Fills the report and previews it; nothing happens when the plan cannot
    // be read.
    void PrintInstallment(int InstallmentID);
    // Fills the report and lays it out; nullptr when the plan cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int InstallmentID);

    rpt::Report Report;

private:
    rpt::TableRowSource Parts;
    void build();
    void setText(const QString& ItemName, const QString& Text);
};
