#include "TfmTransReport.h"

TfmTransReport* fmTransReport = nullptr;

TfmTransReport::TfmTransReport(QWidget* parent)
    : QWidget(parent)
{
}

TfmTransReport::~TfmTransReport()
{
    if (fmTransReport == this)
        fmTransReport = nullptr;
}
