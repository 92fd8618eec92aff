#pragma once

#include <QDialog>

// Adds or changes an account or a branch.
// One instance lives in fmAddAccount from start-up until the program ends.
class TfmAddAccount : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAddAccount(QWidget* parent = nullptr);
    ~TfmAddAccount() override;
};

extern TfmAddAccount* fmAddAccount;
