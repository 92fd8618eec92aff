#include "TfmChequeHistoryReport.h"

TfmChequeHistoryReport* fmChequeHistoryReport = nullptr;

TfmChequeHistoryReport::TfmChequeHistoryReport(QWidget* parent)
    : QWidget(parent)
{
}

TfmChequeHistoryReport::~TfmChequeHistoryReport()
{
    if (fmChequeHistoryReport == this)
        fmChequeHistoryReport = nullptr;
}
