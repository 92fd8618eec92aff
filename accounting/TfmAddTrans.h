#pragma once

#include <QDialog>

// The double-entry dialog: one debit and one credit line of the same amount.
// One instance lives in fmAddTrans from start-up until the program ends.
class TfmAddTrans : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddTrans(QWidget* parent = nullptr);
    ~TfmAddTrans() override;
};

extern TfmAddTrans* fmAddTrans;
