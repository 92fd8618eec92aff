#pragma once

#include <QDialog>

// The change-password dialog.
// One instance lives in fmChangePass from start-up until the program ends.
class TfmChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChangePass(QWidget* parent = nullptr);
    ~TfmChangePass() override;
};

extern TfmChangePass* fmChangePass;
