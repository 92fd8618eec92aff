#pragma once

#include <QDialog>

// The expiry date picker.
// One instance lives in fmSelectExpiary from start-up until the program ends.
class TfmSelectExpiary : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelectExpiary(QWidget* parent = nullptr);
    ~TfmSelectExpiary() override;
};

extern TfmSelectExpiary* fmSelectExpiary;
