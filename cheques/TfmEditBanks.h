#pragma once

#include <QWidget>

// The banks list.
// One instance lives in fmEditBanks from start-up until the program ends.
class TfmEditBanks : public QWidget
{
    Q_OBJECT
public:
    explicit TfmEditBanks(QWidget* parent = nullptr);
    ~TfmEditBanks() override;
};

extern TfmEditBanks* fmEditBanks;
