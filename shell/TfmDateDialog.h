#pragma once

#include <QDialog>

// The period dialog: a first and a last day.
// One instance lives in fmDateDialog from start-up until the program ends.
class TfmDateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfmDateDialog(QWidget* parent = nullptr);
    ~TfmDateDialog() override;
};

extern TfmDateDialog* fmDateDialog;
