#include "TfmAccountingMod.h"

TfmAccountingMod::TfmAccountingMod(QWidget* parent)
    : QWidget(parent)
{
}

TfmAccountingMod::~TfmAccountingMod() = default;
