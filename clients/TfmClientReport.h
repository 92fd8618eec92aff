#pragma once

#include "Report.h"

#include <memory>

// The printed client sheet ("معلومات عميل"): the client's particulars, its
// account and the account's balance. The clients window makes one per sheet;
// the preview keeps its own copy of the laid-out page.
class TfmClientReport
{
public:
    TfmClientReport();

    // Fills the sheet from the client and lays it out; nullptr (after a
    // plain message with the store's error) when the client cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int ClientID);

    // Sets the text of a label of the sheet.
    void SetText(const QString& ItemName, const QString& Text);

    rpt::Report frClient;

private:
    void build();
};

// Fills the sheet for the client and previews it; False when it could not
// be filled.
bool PrintClient(TfmClientReport* Report, int ClientID);
