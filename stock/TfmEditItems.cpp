#include "TfmEditItems.h"

TfmEditItems* fmEditItems = nullptr;

TfmEditItems::TfmEditItems(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("أضافة وتعديل اﻷصناف"));
}

TfmEditItems::~TfmEditItems()
{
    if (fmEditItems == this)
        fmEditItems = nullptr;
}
