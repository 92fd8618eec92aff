#include "TfmMain.h"

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(QWidget* parent)
    : QWidget(parent)
{
}

TfmMain::~TfmMain()
{
    if (fmMain == this)
        fmMain = nullptr;
}
