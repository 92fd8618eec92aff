#pragma once

#include "Report.h"

#include <memory>

// The receipt of an executed procedure: the organisation, the execution's
// title, number, time, details, user, approver, state and client, then its
// visible calculated items with their values and the total of all its
// calculated items. Nothing prints when no item line does.
class TfmProcHistoryReport
{
public:
    TfmProcHistoryReport();
    ~TfmProcHistoryReport();

    // Fills the report from the execution and lays it out; nullptr (after
    // the error dialog) when it cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int ProcHID);
    // Prepare, then the preview (when a page was made).
    bool PrintProcHistory(int ProcHID);

    // The receipt text of a state.
    static QString StateText(int StateID);

    rpt::Report frReport;

private:
    void build();
    void setText(const QString& ItemName, const QString& Text);
    std::unique_ptr<rpt::TableRowSource> m_lines;
};
