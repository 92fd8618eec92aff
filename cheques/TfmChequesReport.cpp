#include "TfmChequesReport.h"

TfmChequesReport* fmChequesReport = nullptr;

TfmChequesReport::TfmChequesReport(QWidget* parent)
    : QWidget(parent)
{
}

TfmChequesReport::~TfmChequesReport()
{
    if (fmChequesReport == this)
        fmChequesReport = nullptr;
}
