#pragma once

#include "FbQuery.h"
#include "Report.h"

#include <QObject>

#include <memory>

class TfmChequesMod;

// The printed cheque list: the rows of the cheques window's current list
// (read again with the list's own statement) with the filters as its
// title and the sum of their values.
// One instance lives in fmChequesReport from start-up until the program ends.
class TfmChequesReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmChequesReport(QObject* parent = nullptr);
    ~TfmChequesReport() override;

    // Lays out the list of Window and shows the preview.
    void ShowReport(const TfmChequesMod& Window);
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(const TfmChequesMod& Window);

    void LoadLogo();

    // The sum of the values of the last run, in smallest units.
    qint64 Total = 0;

    rpt::Report frChequesReport;

private:
    void build();
    std::unique_ptr<FbQuery> sqCheques;
    std::unique_ptr<rpt::QueryRowSource> rows;
};

extern TfmChequesReport* fmChequesReport;
