#include "TfmBill.h"

TfmBill* fmBill = nullptr;

TfmBill::TfmBill(QWidget* parent)
    : QWidget(parent)
{
}

TfmBill::~TfmBill()
{
    if (fmBill == this)
        fmBill = nullptr;
}
