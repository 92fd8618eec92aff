#include "TfmMsgsBox.h"

TfmMsgsBox* fmMsgsBox = nullptr;

TfmMsgsBox::TfmMsgsBox(QWidget* parent)
    : QDialog(parent)
{
}

TfmMsgsBox::~TfmMsgsBox()
{
    if (fmMsgsBox == this)
        fmMsgsBox = nullptr;
}
