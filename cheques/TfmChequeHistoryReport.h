#pragma once

#include "FbQuery.h"
#include "Report.h"
#include "TCheque.h"

#include <QObject>
#include <QSize>

#include <memory>

// The printed history of one cheque: its particulars, every operation on it
// in order, and the picture of its first linked document. The cheques
// window makes one for each request and frees it once the preview has its
// pages; the instance that start-up makes in fmChequeHistoryReport is not
// used for printing.
class TfmChequeHistoryReport : public QObject
{
    Q_OBJECT
public:
    explicit TfmChequeHistoryReport(QObject* parent = nullptr);
    ~TfmChequeHistoryReport() override;

    // The longest side, in pixels, a document's picture is printed at.
    static constexpr int PictureLimit = 710;
    // The printed size of a picture of Size pixels: a picture wider or
    // taller than the limit is brought down to it on its longer side,
    // keeping its shape; a smaller one keeps its size.
    static QSize PictureSize(const QSize& Size);

    // Fills the report for the cheque and lays it out.
    std::shared_ptr<const rpt::LaidOutDocument> Prepare(const TChequeInfo& Cheque);
    void ShowReport(const TChequeInfo& Cheque);

    // Copies the logo and opens the cheque's history.
    void LoadHistory(int ChequeID);

    rpt::Report frChequeHistoryReport;
    std::unique_ptr<FbQuery> sqChequeTransHistory;

private:
    void build();
    void loadPicture(int ChequeID);
    std::unique_ptr<rpt::QueryRowSource> rows;
};

extern TfmChequeHistoryReport* fmChequeHistoryReport;
