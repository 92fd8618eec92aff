#pragma once

#include <QWidget>

// The printed item movement.
// One instance lives in fmItemsMovement from start-up until the program ends.
class TfmItemsMovement : public QWidget
{
    Q_OBJECT
public:
    explicit TfmItemsMovement(QWidget* parent = nullptr);
    ~TfmItemsMovement() override;
};

extern TfmItemsMovement* fmItemsMovement;
