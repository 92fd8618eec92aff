#pragma once

#include <QDialog>

// The chart of accounts and the shared account picker.
// One instance lives in fmAccountsTree from start-up until the program ends.
class TfmAccountsTree : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountsTree(QWidget* parent = nullptr);
    ~TfmAccountsTree() override;
};

extern TfmAccountsTree* fmAccountsTree;
