#pragma once

#include <QDialog>

// Account maintenance: the raw accounts grid.
// One instance lives in fmEditAccounts from start-up until the program ends.
class TfmEditAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEditAccounts(QWidget* parent = nullptr);
    ~TfmEditAccounts() override;
};

extern TfmEditAccounts* fmEditAccounts;
