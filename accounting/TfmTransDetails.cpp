#include "TfmTransDetails.h"

TfmTransDetails* fmTransDetails = nullptr;

TfmTransDetails::TfmTransDetails(QWidget* parent)
    : QWidget(parent)
{
}

TfmTransDetails::~TfmTransDetails()
{
    if (fmTransDetails == this)
        fmTransDetails = nullptr;
}
