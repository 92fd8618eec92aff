#include "TfmSelectGeneralReport.h"

TfmSelectGeneralReport* fmSelectGeneralReport = nullptr;

TfmSelectGeneralReport::TfmSelectGeneralReport(QWidget* parent)
    : QDialog(parent)
{
}

TfmSelectGeneralReport::~TfmSelectGeneralReport()
{
    if (fmSelectGeneralReport == this)
        fmSelectGeneralReport = nullptr;
}
