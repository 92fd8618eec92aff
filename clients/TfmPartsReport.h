#pragma once

#include "Report.h"

#include <QDateTime>

#include <memory>

// The printed due parts: the unpaid parts of the plans the user's groups see,
// due before now or by a day, ordered by due date, with their exact total. A
// landscape page. Whoever prints owns an instance for one print.
class TfmPartsReport
{
public:
    TfmPartsReport();

    // Fills the report and previews it. BeforeNow: the parts due before the
    // server's current time; otherwise those due by the start of Day.
    void PrintDueParts(bool BeforeNow, const QDateTime& Day);
    // Fills the report and lays it out; nullptr (after the error dialog) when
    // the parts cannot be read.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(bool BeforeNow, const QDateTime& Day);

    rpt::Report Report;

private:
    rpt::TableRowSource Parts;
    void build();
    void setText(const QString& ItemName, const QString& Text);
};
