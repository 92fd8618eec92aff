#include "TfmAddReportTemplate.h"

TfmAddReportTemplate* fmAddReportTemplate = nullptr;

TfmAddReportTemplate::TfmAddReportTemplate(QWidget* parent)
    : QDialog(parent)
{
}

TfmAddReportTemplate::~TfmAddReportTemplate()
{
    if (fmAddReportTemplate == this)
        fmAddReportTemplate = nullptr;
}
