#pragma once

#include <QDialog>

// The information sheet of one account or branch.
// One instance lives in fmAccountInfo from start-up until the program ends.
class TfmAccountInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAccountInfo(QWidget* parent = nullptr);
    ~TfmAccountInfo() override;
};

extern TfmAccountInfo* fmAccountInfo;
