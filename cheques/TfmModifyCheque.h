#pragma once

#include <QDialog>

// The cheque action dialog.
// One instance lives in fmModifyCheque from start-up until the program ends.
class TfmModifyCheque : public QDialog
{
    Q_OBJECT
public:
    explicit TfmModifyCheque(QWidget* parent = nullptr);
    ~TfmModifyCheque() override;
};

extern TfmModifyCheque* fmModifyCheque;
