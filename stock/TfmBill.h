#pragma once

#include <QWidget>

// The printed bill of a stock action.
// One instance lives in fmBill from start-up until the program ends.
class TfmBill : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBill(QWidget* parent = nullptr);
    ~TfmBill() override;
};

extern TfmBill* fmBill;
