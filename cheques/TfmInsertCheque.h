#pragma once

#include <QDialog>

// The cheque entry dialog.
// One instance lives in fmInsertCheque from start-up until the program ends.
class TfmInsertCheque : public QDialog
{
    Q_OBJECT
public:
    explicit TfmInsertCheque(QWidget* parent = nullptr);
    ~TfmInsertCheque() override;
};

extern TfmInsertCheque* fmInsertCheque;
