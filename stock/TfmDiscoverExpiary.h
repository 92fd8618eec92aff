#pragma once

#include <QWidget>

// The expiry list.
// One instance lives in fmDiscoverExpiary from start-up until the program ends.
class TfmDiscoverExpiary : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDiscoverExpiary(QWidget* parent = nullptr);
    ~TfmDiscoverExpiary() override;
};

extern TfmDiscoverExpiary* fmDiscoverExpiary;
