#pragma once

#include <QDialog>

// The stock action dialog.
// One instance lives in fmBatchInsert from start-up until the program ends.
class TfmBatchInsert : public QDialog
{
    Q_OBJECT
public:
    explicit TfmBatchInsert(QWidget* parent = nullptr);
    ~TfmBatchInsert() override;
};

extern TfmBatchInsert* fmBatchInsert;
