#pragma once

#include "Report.h"

#include <memory>

// A client's procedures: the client's particulars and balance, then one line
// per execution for the client, every state, in number order.
class TfmClientProcHReport
{
public:
    TfmClientProcHReport();
    ~TfmClientProcHReport();

    // Fills the report and lays it out; nullptr (after the error dialog) when
    // the client cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int ClientID);
    bool PrintClientProcs(int ClientID);

    rpt::Report frReport;

private:
    void build();
    void setText(const QString& ItemName, const QString& Text);
    std::unique_ptr<rpt::TableRowSource> m_lines;
};
