#include "TfmViewItems.h"

TfmViewItems* fmViewItems = nullptr;

TfmViewItems::TfmViewItems(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("اﻷصناف"));
}

TfmViewItems::~TfmViewItems()
{
    if (fmViewItems == this)
        fmViewItems = nullptr;
}
