#pragma once

#include "Report.h"

#include <QDate>
#include <QString>

#include <memory>

class QWidget;

// The printed actions of a store in a period (landscape): number, kind,
// time, user, details, state and, with prices on, the amount settled.
// The stock window owns an instance and runs it again and again.
class TfmBatchesReport
{
public:
    TfmBatchesReport();

    // The stock window's button: StockID -1 when no store is selected, and
    // then nothing happens; otherwise the period dialog, then the preview.
    void Execute(QWidget* Parent, int StockID, const QString& StockName);

    // The actions stamped after midnight at the start of FirstDay up to and
    // including midnight after LastDay, laid out. Database failures reach
    // the caller (FbError).
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(int StockID, const QString& StockName, const QDate& FirstDay,
                                                        const QDate& LastDay);
    void SetLogo();

    rpt::Report rlReport;

private:
    void build();
};
