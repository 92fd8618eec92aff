#pragma once

#include <QDialog>

// The trial-balance options dialog.
// One instance lives in fmSelAccounts from start-up until the program ends.
class TfmSelAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelAccounts(QWidget* parent = nullptr);
    ~TfmSelAccounts() override;
};

extern TfmSelAccounts* fmSelAccounts;
