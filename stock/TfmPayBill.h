#pragma once

#include <QDialog>

// The bill payment dialog.
// One instance lives in fmPayBill from start-up until the program ends.
class TfmPayBill : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPayBill(QWidget* parent = nullptr);
    ~TfmPayBill() override;
};

extern TfmPayBill* fmPayBill;
