#pragma once

#include <QWidget>

// The details of one journal entry.
// One instance lives in fmTransDetails from start-up until the program ends.
class TfmTransDetails : public QWidget
{
    Q_OBJECT
public:
    explicit TfmTransDetails(QWidget* parent = nullptr);
    ~TfmTransDetails() override;
};

extern TfmTransDetails* fmTransDetails;
