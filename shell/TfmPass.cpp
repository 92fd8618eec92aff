#include "TfmPass.h"

TfmPass* fmPass = nullptr;

TfmPass::TfmPass(QWidget* parent)
    : QWidget(parent)
{
    resize(644, 485);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

TfmPass::~TfmPass()
{
    if (fmPass == this)
        fmPass = nullptr;
}
