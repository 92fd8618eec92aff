#include "TfmAccountInfo.h"

TfmAccountInfo* fmAccountInfo = nullptr;

TfmAccountInfo::TfmAccountInfo(QWidget* parent)
    : QDialog(parent)
{
}

TfmAccountInfo::~TfmAccountInfo()
{
    if (fmAccountInfo == this)
        fmAccountInfo = nullptr;
}
