#include "TfmItemsMovement.h"

TfmItemsMovement* fmItemsMovement = nullptr;

TfmItemsMovement::TfmItemsMovement(QWidget* parent)
    : QWidget(parent)
{
}

TfmItemsMovement::~TfmItemsMovement()
{
    if (fmItemsMovement == this)
        fmItemsMovement = nullptr;
}
